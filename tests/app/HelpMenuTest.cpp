// The Help menu on the program's own interface: the dialect's reference in
// a window of the program, copies of the bundle's examples opened as Open
// opens a file, the About box, and the reference's line of a command on hover.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolTip>

#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "tambrel/common/bundle_layout.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

namespace {

// Long enough for a check of a small song on a loaded machine.
constexpr int kWaitMilliseconds = 10000;

}  // namespace

// Drives the running program with key presses, mouse moves and menu triggers, then compares what
// its widgets show and what lies on disk. One program serves all the cases, so the text, files and
// windows one case leaves are there for the next. An answer to a modal panel is announced before
// the action that brings the panel up, and cleanup fails a case that leaves an answer unused.
class HelpMenuTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  // Null until initTestCase starts the program. The helpers below go through it unchecked, so none
  // may be called earlier.
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dataHome_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QMainWindow* mainWindow() const { return qobject_cast<QMainWindow*>(ctrl_->mainWin.widget()); }
  QString examples() const { return platform::Bundle::mainBundle().pathOf(bundle::kExamples); }
  QString copies() const {
    return QDir(platform::userDataFolder()).filePath(QStringLiteral("examples"));
  }

  // Matches the item's whole text exactly and gives null when none has it, which a caller can
  // check before triggering.
  QAction* example(const QString& name) const {
    QMenu* menu = mainWindow()->menuBar()->findChild<QMenu*>(QStringLiteral("examplesMenu"));
    for (QAction* item : menu->actions()) {
      if (item->text() == name) return item;
    }
    return nullptr;
  }

  // Rests the mouse on the character at position, as a person hovers there.
  void hoverAt(int position) {
    // A tip left from an earlier hover could otherwise pass for this one's.
    QToolTip::hideText();
    QTextCursor at(editor()->document());
    at.setPosition(position);
    // The cursor's rectangle is a thin bar at the character's left edge, so 3 pixels to the right
    // lands on the character and not on the boundary with the one before. The rectangle is in
    // viewport coordinates, hence the move goes to the viewport.
    QTest::mouseMove(editor()->viewport(), editor()->cursorRect(at).center() + QPoint(3, 0));
  }

 private slots:
  void initTestCase() {
    // Each run starts with no copies made by an earlier one.
    QVERIFY(dataHome_.isValid());
    // The data folder and the bundle path are both set before the program starts, so nothing it
    // does at startup can use the person's real folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    platform::Bundle::setMainBundlePathForTesting(qEnvironmentVariable("TAMBREL_TEST_BUNDLE"));
    QVERIFY(testing::startProgramForAPerson(interface_, ctrl_));
  }

  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  void theReferenceOpensInAWindowOfItsOwn() {
    QTest::keyClick(editor(), Qt::Key_F1);
    auto* reference = mainWindow()->findChild<QTextBrowser*>(QStringLiteral("referenceWindow"));
    QVERIFY(reference);
    QVERIFY(reference->isVisible());
    QVERIFY(reference->isWindow());
    QCOMPARE(reference->windowTitle(), QStringLiteral("MML Reference"));
    const QString shown = reference->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("Commands")));
    QVERIFY(shown.contains(QStringLiteral("tempo of this channel")));
    QVERIFY(!shown.contains(QStringLiteral("| ---")));  // rendered, not the Markdown source
    reference->close();
  }

  void anExampleOpensAsACopyThroughTheSavePrompt() {
    QAction* firstLight = example(QStringLiteral("first-light.mml"));
    QVERIFY(firstLight);
    QVERIFY(example(QStringLiteral("drum-machine.mml")));
    const QString installed = QDir(examples()).filePath(QStringLiteral("first-light.mml"));
    // Read before anything is opened, so the later comparisons would show a change to the
    // installed file.
    const QByteArray original = testing::readFile(installed);

    editor()->setFocus();
    // Leaves unsaved typing in the editor, which is what makes opening the example ask first.
    QTest::keyClicks(editor(), QStringLiteral("A c"));
    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertAlternateReturn);  // close without save
    firstLight->trigger();
    QCOMPARE(ModalSeam::history().size(), size_t(1));
    const QString copy = QDir(copies()).filePath(QStringLiteral("first-light.mml"));
    QCOMPARE(ctrl_->name_file.value_or(QString()), copy);
    QCOMPARE(ctrl_->editText.textStorage().string().toUtf8(), original);

    // What is typed and saved goes to the copy; the installed file stays.
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("; mine"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(testing::readFile(copy), original + "; mine\n");
    QCOMPARE(testing::readFile(installed), original);

    // Again, a new copy beside the first, which is kept.
    firstLight->trigger();
    // No answer is announced for this second opening, because the save above left nothing unsaved.
    // The plain name is taken by then, so the copy gets "-2".
    QCOMPARE(ctrl_->name_file.value_or(QString()),
             QDir(copies()).filePath(QStringLiteral("first-light-2.mml")));
    QCOMPARE(testing::readFile(copy), original + "; mine\n");
  }

  void anExampleWithSamplesFindsThemBesideItsCopy() {
    // Taken before the trigger: the wait below ends once a different result is there, so the count
    // read afterwards is not that of the previous text.
    const auto before = ctrl_->checked_song;
    example(QStringLiteral("drum-machine.mml"))->trigger();
    QVERIFY(QFileInfo(QDir(copies()).filePath(QStringLiteral("samples/kick.wav"))).isFile());
    QTRY_VERIFY_WITH_TIMEOUT(ctrl_->checked_song != before, kWaitMilliseconds);
    const QPushButton* count =
        mainWindow()->findChild<QPushButton*>(QStringLiteral("problemsButton"));
    QCOMPARE(count->text(), QStringLiteral("No problems"));
  }

  void aboutSaysWhatAndWhichVersion() {
    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    mainWindow()->menuBar()->findChild<QAction*>(QStringLiteral("aboutCommand"))->trigger();
    QCOMPARE(ModalSeam::history().size(), size_t(1));
    // Only the start is compared, so a new version number does not break the case.
    QVERIFY(ModalSeam::history().front().message.startsWith(QStringLiteral("Tambrel ")));
  }

  void hoveringACommandTellsItsLineOfTheReference_data() {
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("told");
    QTest::newRow("a command") << "t150"
                               << "t n: tempo of this channel from here on";
    QTest::newRow("its number") << "150"
                                << "t n: tempo of this channel from here on";
    QTest::newRow("the loop point") << "L"
                                    << "L: the channel's loop point";
    QTest::newRow("a repeat's end") << "]2"
                                    << "[ … ]n: repeat n times; a | inside";
    QTest::newRow("a note tells nothing") << "c8"
                                          << "";
    // The first "o9" in the song stands after the semicolon, so the same letters that would be a
    // command elsewhere are comment text here.
    QTest::newRow("a comment tells nothing") << "o9"
                                             << "";
  }

  void hoveringACommandTellsItsLineOfTheReference() {
    QFETCH(QString, at);
    QFETCH(QString, told);
    const QString song = QStringLiteral("A t150 o4 [c8 d8]2 L e4 ; o9");
    // An earlier row's typing makes New ask about saving. With nothing unsaved no alert comes, and
    // an answer announced anyway would stay unused and fail cleanup.
    if (ctrl_->save_cnt != 0)
      ModalSeam::announce(ModalKind::Alert, platform::NSAlertAlternateReturn);
    // Back in the main window, as a person comes back from the reference.
    ctrl_->mainWin.makeKeyAndOrderFront();
    // Qt by default shows tool tips only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    QTest::keyClick(editor(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClicks(editor(), song);
    // New has emptied the editor, so an index in the song is also a position in the document: "]2"
    // is found at 15, and the hover rests on the bracket.
    hoverAt(static_cast<int>(song.indexOf(at)));
    if (told.isEmpty()) {
      // A tip that must not come cannot be waited for, so this lets the style's own delay pass,
      // with 300 ms to spare, before looking.
      QTest::qWait(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) + 300);
      QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
      return;
    }
    // The tip may go on after the expected text, so only its beginning is compared.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().startsWith(told), kWaitMilliseconds);
  }
};

QTEST_MAIN(HelpMenuTest)
#include "HelpMenuTest.moc"
