// The export options dialog as a person answers it: an album's songs to
// choose from, the one offered chosen, and nothing to choose for one song;
// the loop count asked of the songs chosen that loop.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "platform/Panels.hpp"
#include "platform/WavExportPanel.hpp"

using namespace tambrel::platform;

class WavExportPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void theSongChoiceIsAnAlbumsOnly_data() {
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<int>("offered");
    QTest::addColumn<QString>("pick");  // the item the person picks; none: as offered
    QTest::addColumn<int>("answered");
    const QStringList album{QStringLiteral("1 Opening"), QStringLiteral("2 Second Wind")};
    QTest::newRow("a file of one song") << QStringList() << 0 << QString() << 0;
    QTest::newRow("an album, the offered song") << album << 1 << QString() << 1;
    QTest::newRow("an album, another song") << album << 1 << album[0] << 0;
    QTest::newRow("an album, every song")
        << album << 0 << QStringLiteral("Every song, a file each") << kEverySong;
  }

  void theSongChoiceIsAnAlbumsOnly() {
    QFETCH(QStringList, songs);
    QFETCH(int, offered);
    QFETCH(QString, pick);
    QFETCH(int, answered);
    bool looked = false;
    QString shownSong;
    bool songShown = false;
    // The person, once the dialog is up: reads the song choice, picks, presses Export….
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto* song = dialog->findChild<QComboBox*>(QStringLiteral("songChoice"));
      QVERIFY(song);
      songShown = song->isVisible();
      shownSong = song->currentText();
      if (!pick.isEmpty()) song->setCurrentIndex(song->findText(pick));
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                        Qt::LeftButton);
      looked = true;
    });
    ModalExchange shown;
    shown.kind = ModalKind::WavExportOptions;
    shown.songs = songs;
    shown.wavExport.song = offered;
    const ModalExchange answer = askPersonForWavExportOptions(shown, nullptr);
    QVERIFY(looked);
    QCOMPARE(answer.result, NSOKButton);
    QCOMPARE(songShown, !songs.isEmpty());
    if (!songs.isEmpty()) QCOMPARE(shownSong, songs[offered]);
    QCOMPARE(answer.wavExport.song, answered);
  }

  // An album of a song that ends, then one that loops: the person picks each
  // choice in turn and sees whether the loop count is theirs to set.
  void theLoopCountIsForTheChosenSongsThatLoop() {
    QList<bool> enabledAs;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto* song = dialog->findChild<QComboBox*>(QStringLiteral("songChoice"));
      auto* loops = dialog->findChild<QSpinBox*>(QStringLiteral("loopCountField"));
      QVERIFY(song && loops);
      QVERIFY(loops->isVisible());
      enabledAs << loops->isEnabled();  // the offered song, the first
      for (const int index : {1, 2, 0}) {
        song->setCurrentIndex(index);
        enabledAs << loops->isEnabled();
      }
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                        Qt::LeftButton);
    });
    ModalExchange shown;
    shown.kind = ModalKind::WavExportOptions;
    shown.songs = {QStringLiteral("1 Closing"), QStringLiteral("2 Round Again")};
    shown.asksLoopCount = true;
    shown.songsLoop = {false, true};
    shown.wavExport.song = 0;
    QCOMPARE(askPersonForWavExportOptions(shown, nullptr).result, NSOKButton);
    // The first, the second, every song, the first again.
    QCOMPARE(enabledAs, (QList<bool>{false, true, true, false}));
  }
};

QTEST_MAIN(WavExportPanelTest)
#include "WavExportPanelTest.moc"
