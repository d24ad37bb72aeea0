/*
 * Asks for the options of a WAV export by passing a ModalExchange through ModalSeam, and builds
 * the Qt dialog that fills one in. runModal packs the shown options, song names and loop flags
 * into the exchange and keeps the outcome in options_. askPersonForWavExportOptions sets its
 * widgets from such an exchange, runs the dialog and returns the exchange with the result.
 */
#include "platform/WavExportPanel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/Panels.hpp"

namespace tambrel::platform {
namespace {

constexpr int kMostLoops = 99;

// A choice among values, each shown by its label; the current one selected.
QComboBox* choiceBox(QWidget* parent, const QString& name,
                     const std::initializer_list<std::pair<QString, int>>& choices, int current) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (const auto& [label, value] : choices) box->addItem(label, value);
  // findData gives -1 for a value that is not among the choices, and the first entry is then
  // selected: a sample rate of 96000 would show as 44.1 kHz and come back as 44100 on OK.
  box->setCurrentIndex(std::max(0, box->findData(current)));
  return box;
}

}  // namespace

int WavExportPanel::runModal(const WavExportOptions& shown, const QList<bool>& songsLoop,
                             const QStringList& songs) {
  ModalExchange exchange;
  exchange.kind = ModalKind::WavExportOptions;
  exchange.asksLoopCount = songsLoop.contains(true);
  exchange.songsLoop = songsLoop;
  exchange.songs = songs;
  exchange.wavExport = shown;
  const ModalExchange answer = ModalSeam::run(exchange);
  // Storing shown on any other result keeps the choices of an earlier run out of options().
  options_ = answer.result == NSOKButton ? answer.wavExport : shown;
  return answer.result;
}

ModalExchange askPersonForWavExportOptions(ModalExchange shown, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Export WAV"));
  auto* form = new QFormLayout;
  auto* song = new QComboBox(&dialog);
  song->setObjectName(QStringLiteral("songChoice"));
  for (qsizetype index = 0; index < shown.songs.size(); ++index) {
    song->addItem(shown.songs[index], static_cast<int>(index));
  }
  song->addItem(QStringLiteral("Every song, a file each"), kEverySong);
  song->setCurrentIndex(std::max(0, song->findData(shown.wavExport.song)));
  // A file of one song has nothing to choose.
  if (!shown.songs.empty()) form->addRow(QStringLiteral("S&ong:"), song);
  // The box is a child of the dialog even when it has no row, so unless hidden it would appear
  // over the form.
  song->setVisible(!shown.songs.empty());
  QComboBox* rate =
      choiceBox(&dialog, QStringLiteral("sampleRateChoice"),
                {{QStringLiteral("44.1 kHz"), 44100}, {QStringLiteral("48 kHz"), 48000}},
                shown.wavExport.sampleRate);
  form->addRow(QStringLiteral("Sample &rate:"), rate);
  QComboBox* depth = choiceBox(&dialog, QStringLiteral("depthChoice"),
                               {{QStringLiteral("16-bit"), 16}, {QStringLiteral("24-bit"), 24}},
                               shown.wavExport.bitsPerSample);
  form->addRow(QStringLiteral("&Depth:"), depth);
  auto* loops = new QSpinBox(&dialog);
  loops->setObjectName(QStringLiteral("loopCountField"));
  loops->setRange(1, kMostLoops);
  // The range clamps the value: 0 becomes 1 and 150 becomes 99.
  loops->setValue(shown.wavExport.loopCount);
  // A song that ends plays to its end: there is nothing to repeat.
  if (shown.asksLoopCount) form->addRow(QStringLiteral("&Passes through the loop:"), loops);
  loops->setVisible(shown.asksLoopCount);
  // Of an album, the count is for the songs chosen that loop.
  const auto showLoopsOfChosen = [&shown, song, loops] {
    const int chosen = song->currentData().toInt();
    // The every-song choice is tested before the value serves as an index, and a song without a
    // flag leaves the field enabled. With flags {true, false}, song 0 enables it and song 1
    // disables it.
    loops->setEnabled(chosen == kEverySong || shown.songsLoop.size() <= chosen ||
                      shown.songsLoop[chosen]);
  };
  // The initial song was selected before the connection below exists, so the first state is set by
  // hand.
  showLoopsOfChosen();
  QObject::connect(song, &QComboBox::currentIndexChanged, loops, showLoopsOfChosen);
  auto* stems = new QCheckBox(QStringLiteral("One file per channel (&stems)"), &dialog);
  stems->setObjectName(QStringLiteral("stemsCheck"));
  stems->setChecked(shown.wavExport.stems);
  form->addRow(stems);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export…"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);

  shown.result = dialog.exec() == QDialog::Accepted ? NSOKButton : NSCancelButton;
  if (shown.result == NSOKButton) {
    // Hidden or disabled fields are read too, so loopCount comes back clamped even when it was not
    // asked for. Without song names the box holds just the every-song entry, which must not
    // replace the song passed in.
    shown.wavExport = {rate->currentData().toInt(), depth->currentData().toInt(), loops->value(),
                       stems->isChecked(),
                       shown.songs.empty() ? shown.wavExport.song : song->currentData().toInt()};
  }
  return shown;
}

}  // namespace tambrel::platform
