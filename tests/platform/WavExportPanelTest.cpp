// The export options dialog as a person answers it: an album's songs to
// choose from, the one offered chosen, and nothing to choose for one song.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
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
};

QTEST_MAIN(WavExportPanelTest)
#include "WavExportPanelTest.moc"
