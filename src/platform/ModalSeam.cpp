/*
 * Carries every alert and file panel through ModalSeam::run, which either shows a real dialog or
 * takes the next announced answer. The panels and alerts pack what they show into a ModalExchange
 * and read the result, and a panel its file name, from the one that comes back. The script's state
 * is shared by the whole process, and scriptAnswers must be called before the first modal that is
 * to be answered from it.
 */
#include "platform/ModalSeam.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "platform/Panels.hpp"
#include "platform/WavExportPanel.hpp"

namespace tambrel::platform {
namespace {

// A file dialog's filter for the extensions, then every file.
QString nameFilter(const QStringList& types) {
  // An empty list means no filter at all; mml and txt would give "Songs (*.mml *.txt);;All files
  // (*)".
  if (types.isEmpty()) return QString();
  QStringList patterns;
  for (const QString& type : types) patterns << QStringLiteral("*.") + type;
  return QStringLiteral("Songs (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

// The announced answers form one queue for all kinds of modal, so they must be announced in the
// order in which the modals will run.
struct Script {
  bool active = false;
  std::deque<ModalExchange> announced;
  std::deque<ModalExchange> history;
};

Script& script() {
  static Script instance;
  return instance;
}

const char* kindName(ModalKind kind) {
  switch (kind) {
    case ModalKind::Alert:
      return "alert";
    case ModalKind::OpenPanel:
      return "open panel";
    case ModalKind::SavePanel:
      return "save panel";
    case ModalKind::WavExportOptions:
      return "export options dialog";
  }
  return "modal";
}

// Aborts rather than returns, so run can go on as if its checks had held; the flush gets the
// message out first.
[[noreturn]] void unannounced(const ModalExchange& shown, const char* why) {
  std::fprintf(stderr, "FAIL: %s %s (message \"%s\")\n", kindName(shown.kind), why,
               shown.message.toUtf8().constData());
  std::fflush(stderr);
  std::abort();
}

// Fills in the answer on the exchange it was given and hands it back, so what was shown stays
// beside what was answered.
ModalExchange askPerson(ModalExchange shown) {
  QWidget* parent = QApplication::activeWindow();
  switch (shown.kind) {
    case ModalKind::Alert: {
      QMessageBox box(parent);
      box.setIcon(QMessageBox::Warning);
      box.setText(shown.message);
      box.setInformativeText(shown.informative);
      QPushButton* defaultButton = box.addButton(shown.defaultButton, QMessageBox::AcceptRole);
      QPushButton* alternate =
          shown.alternateButton.isEmpty()
              ? nullptr
              : box.addButton(shown.alternateButton, QMessageBox::DestructiveRole);
      QPushButton* other = shown.otherButton.isEmpty()
                               ? nullptr
                               : box.addButton(shown.otherButton, QMessageBox::RejectRole);
      box.setDefaultButton(defaultButton);
      // Escape picks the last button present: the third gives -1, the second of two gives 0, and
      // an alert with a single button gives 1.
      box.setEscapeButton(other ? other : alternate ? alternate : defaultButton);
      box.exec();
      const QAbstractButton* clicked = box.clickedButton();
      // The test for alternate matters when there is no such button: a null clicked button would
      // otherwise equal it and give 0 instead of -1.
      shown.result = clicked == defaultButton ? 1 : (alternate && clicked == alternate) ? 0 : -1;
      return shown;
    }
    case ModalKind::OpenPanel:
      shown.filename = shown.choosesFolders
                           ? QFileDialog::getExistingDirectory(parent, QString(), shown.directory)
                           : QFileDialog::getOpenFileName(parent, QString(), shown.directory,
                                                          nameFilter(shown.fileTypes));
      // A cancelled file dialog returns an empty name, which is the only sign of it.
      shown.result = shown.filename.isEmpty() ? 0 : 1;
      return shown;
    case ModalKind::SavePanel: {
      // With no directory the bare name is used, since joining would put a slash in front and
      // point at the root folder.
      const QString start = shown.directory.isEmpty()
                                ? shown.proposedName
                                : shown.directory + QLatin1Char('/') + shown.proposedName;
      shown.filename =
          QFileDialog::getSaveFileName(parent, QString(), start, nameFilter(shown.fileTypes));
      shown.result = shown.filename.isEmpty() ? 0 : 1;
      return shown;
    }
    case ModalKind::WavExportOptions:
      return askPersonForWavExportOptions(std::move(shown), parent);
  }
  return shown;
}

}  // namespace

void ModalSeam::scriptAnswers() { script().active = true; }

void ModalSeam::announce(ModalKind kind, int result, const QString& filename) {
  ModalExchange answer;
  answer.kind = kind;
  answer.result = result;
  answer.filename = filename;
  script().announced.push_back(answer);
}

void ModalSeam::announceWavExport(int result, const WavExportOptions& chosen) {
  ModalExchange answer;
  answer.kind = ModalKind::WavExportOptions;
  answer.result = result;
  answer.wavExport = chosen;
  script().announced.push_back(answer);
}

bool ModalSeam::allAnswered() { return script().announced.empty(); }

const std::deque<ModalExchange>& ModalSeam::history() { return script().history; }

void ModalSeam::clearHistory() { script().history.clear(); }

// Kinds are compared before the answer is taken from the queue, so a modal that comes out of turn
// ends the process instead of using up another's answer. The exchange returned is the caller's own
// with the answer laid over it.
ModalExchange ModalSeam::run(ModalExchange shown) {
  Script& s = script();
  if (!s.active) return askPerson(std::move(shown));
  if (s.announced.empty()) unannounced(shown, "was not announced");
  // A copy, not a reference: pop_front destroys the queue's element while its fields are still
  // needed below.
  const ModalExchange answer = s.announced.front();
  if (answer.kind != shown.kind) unannounced(shown, "came where another modal was announced");
  s.announced.pop_front();
  shown.result = answer.result;
  shown.filename = answer.filename;
  // The history keeps the options as the dialog showed them.
  s.history.push_back(shown);
  if (shown.kind == ModalKind::WavExportOptions) shown.wavExport = answer.wavExport;
  return shown;
}

// No types are given, so the dialog offers files of any kind.
int OpenPanel::runModal() { return runModalForDirectory(QString(), QString(), {}); }

int OpenPanel::runModalForDirectory(const QString& directory, const QString& file,
                                    const QStringList& types) {
  ModalExchange shown;
  shown.kind = ModalKind::OpenPanel;
  shown.directory = directory;
  shown.proposedName = file;
  shown.fileTypes = types;
  shown.choosesFolders = choosesFolders_;
  const ModalExchange answer = ModalSeam::run(shown);
  // Replaced whatever the result, so after a cancelled dialog the name is empty and an earlier
  // choice does not linger.
  filename_ = answer.filename;
  return answer.result;
}

int SavePanel::runModalForDirectory(const QString& directory, const QString& file) {
  ModalExchange shown;
  shown.kind = ModalKind::SavePanel;
  shown.directory = directory;
  shown.proposedName = file;
  shown.fileTypes = types_;
  const ModalExchange answer = ModalSeam::run(shown);
  filename_ = answer.filename;
  return answer.result;
}

// Only stores the texts; nothing shows until runModal. An empty alternate or other title leaves
// that button out of the dialog.
Alert Alert::alertWithMessageText(const QString& message, const QString& defaultButton,
                                  const QString& alternateButton, const QString& otherButton,
                                  const QString& informativeText) {
  Alert alert;
  alert.message_ = message;
  alert.defaultButton_ = defaultButton;
  alert.alternateButton_ = alternateButton;
  alert.otherButton_ = otherButton;
  alert.informative_ = informativeText;
  return alert;
}

int Alert::runModal() {
  ModalExchange shown;
  shown.kind = ModalKind::Alert;
  shown.message = message_;
  shown.informative = informative_;
  shown.defaultButton = defaultButton_;
  shown.alternateButton = alternateButton_;
  shown.otherButton = otherButton_;
  return ModalSeam::run(shown).result;
}

}  // namespace tambrel::platform
