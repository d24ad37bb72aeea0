// The program's interface as it starts: windows, controls, outlets and menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"

using namespace tambrel;

// Starts the program once and checks how its interface is put together: which widget each
// controller member stands for, what is visible and focused, and which shortcuts the commands
// carry. Most cases only read this state through the controller's wrappers and the Qt widgets
// beneath them. The two that change a window put it back before they end, as all cases share the
// one interface.
class InterfaceTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;

 private slots:
  void initTestCase() {
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
    QVERIFY(QTest::qWaitForWindowExposed(interface_.mainWindow.widget()));
  }

  void everyOutletIsConnectedToItsKindOfObject() {
    // qobject_cast gives null for a widget of another class, so this fails for a wrong kind of
    // object as well as for none.
    QVERIFY(qobject_cast<QLineEdit*>(ctrl_->file.widget()));
    QVERIFY(ctrl_->text.widget()->isReadOnly());
    QVERIFY(ctrl_->editText.widget()->isUndoRedoEnabled());
    QVERIFY(!ctrl_->editText.widget()->isReadOnly());
    QVERIFY(qobject_cast<QMainWindow*>(ctrl_->mainWin.widget()));
    QVERIFY(ctrl_->resultWin.widget()->isWindow());
    QVERIFY(ctrl_->prefpanel.widget()->isWindow());
    QVERIFY(ctrl_->mainPopup && ctrl_->prefConfigPop);
    // Two outlets connected to the same selector would pass the line above, so they are also
    // compared with each other.
    QVERIFY(ctrl_->mainPopup.widget() != ctrl_->prefConfigPop.widget());
    for (const platform::Checkbox& box :
         {ctrl_->prefAbsoluteFlag, ctrl_->prefUseSHFlag, ctrl_->prefReloadCheck}) {
      QVERIFY(box);
    }
    // A set drops duplicates: if two of the four outlets led to the same field, its size would be
    // 3.
    QSet<QWidget*> fields{ctrl_->file.widget(), ctrl_->prefConfigName.widget(),
                          ctrl_->prefFileName.widget(), ctrl_->prefPCMdir.widget()};
    QCOMPARE(fields.size(), 4);
    // The editor and the result view sit in their own windows.
    QCOMPARE(ctrl_->editText.widget()->window(), ctrl_->mainWin.widget());
    // window() climbs to the nearest top-level ancestor, so this holds however deeply the view is
    // nested in layouts.
    QCOMPARE(ctrl_->text.widget()->window(), ctrl_->resultWin.widget());
    QCOMPARE(ctrl_->prefPCMdir.widget()->window(), ctrl_->prefpanel.widget());
  }

  void onlyTheMainWindowIsShownAndTheEditorHasTheFocus() {
    QVERIFY(ctrl_->mainWin.isVisible());
    QVERIFY(!ctrl_->resultWin.isVisible());
    QVERIFY(!ctrl_->prefpanel.isVisible());
    // Qt reports no focus widget while none of the program's windows is active, so the focus can
    // be compared only after this wait.
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    QCOMPARE(QApplication::focusWidget(), ctrl_->editText.widget());
  }

  void theMainSelectorStartsWithTheBuiltIns() {
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), 2);
    // Only the count and the selected title are fixed here; the order of the two items is left
    // open.
    QCOMPARE(ctrl_->mainPopup.selectedItem()->title, kPpmckcConfigName);
  }

  // "name" is the object name of the action, not its menu text. Keys given as a QKeySequence
  // constant follow the platform the test runs on, while those given as text are the same
  // everywhere.
  void theMenuHoldsTheCommandsWithTheirKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("new") << "newCommand" << QKeySequence(QKeySequence::New);
    QTest::newRow("open") << "openCommand" << QKeySequence(QKeySequence::Open);
    QTest::newRow("save") << "saveCommand" << QKeySequence(QKeySequence::Save);
    QTest::newRow("save as") << "saveAsCommand" << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
    // An empty sequence is a check too: the command must exist and have no shortcut.
    QTest::newRow("revert") << "revertCommand" << QKeySequence();
    // Where the platform has no key for Quit this is the empty sequence, and the row then expects
    // the command to have none.
    QTest::newRow("quit") << "quitCommand" << QKeySequence(QKeySequence::Quit);
    QTest::newRow("undo") << "undoCommand" << QKeySequence(QKeySequence::Undo);
    QTest::newRow("redo") << "redoCommand" << QKeySequence(QKeySequence::Redo);
    QTest::newRow("cut") << "cutCommand" << QKeySequence(QKeySequence::Cut);
    QTest::newRow("copy") << "copyCommand" << QKeySequence(QKeySequence::Copy);
    QTest::newRow("paste") << "pasteCommand" << QKeySequence(QKeySequence::Paste);
    QTest::newRow("select all") << "selectAllCommand" << QKeySequence(QKeySequence::SelectAll);
    // The comma is the key itself here, not the separator between the steps of a longer sequence.
    QTest::newRow("preferences") << "preferencesCommand" << QKeySequence(QStringLiteral("Ctrl+,"));
    QTest::newRow("compile") << "compileCommand" << QKeySequence(QStringLiteral("Ctrl+B"));
    QTest::newRow("find") << "findCommand" << QKeySequence(QStringLiteral("Ctrl+F"));
    QTest::newRow("replace") << "replaceCommand" << QKeySequence(QStringLiteral("Ctrl+H"));
    QTest::newRow("find next") << "findNextCommand" << QKeySequence(QStringLiteral("F3"));
    QTest::newRow("find previous")
        << "findPreviousCommand" << QKeySequence(QStringLiteral("Shift+F3"));
    QTest::newRow("go to line") << "goToLineCommand" << QKeySequence(QStringLiteral("Ctrl+L"));
    QTest::newRow("comment") << "toggleCommentCommand" << QKeySequence(QStringLiteral("Ctrl+/"));
    // The first plus joins the modifier, the second is the key.
    QTest::newRow("zoom in") << "zoomInCommand" << QKeySequence(QStringLiteral("Ctrl++"));
    QTest::newRow("zoom out") << "zoomOutCommand" << QKeySequence(QStringLiteral("Ctrl+-"));
    QTest::newRow("actual size") << "zoomResetCommand" << QKeySequence(QStringLiteral("Ctrl+0"));
  }

  void theMenuHoldsTheCommandsWithTheirKeys() {
    QFETCH(QString, name);
    QFETCH(QKeySequence, key);
    auto* window = qobject_cast<QMainWindow*>(ctrl_->mainWin.widget());
    const QAction* command = window->menuBar()->findChild<QAction*>(name);
    // The row's name goes into the failure message, and the return on failure keeps the next line
    // from dereferencing null.
    QVERIFY2(command, qPrintable(name));
    QCOMPARE(command->shortcut(), key);
  }

  void closingTheResultWindowOnlyHidesIt() {
    ctrl_->resultWin.makeKeyAndOrderFront();
    QVERIFY(ctrl_->resultWin.isVisible());
    ctrl_->resultWin.performClose();
    QVERIFY(!ctrl_->resultWin.isVisible());
    // Showing it again through the same outlet proves that the close left the window in existence.
    ctrl_->resultWin.makeKeyAndOrderFront();
    QVERIFY(ctrl_->resultWin.isVisible());
    // Hides it again, the state in which the program started.
    ctrl_->resultWin.orderOut();
  }

  void theEditedMarkShowsInTheTitle() {
    ctrl_->mainWin.setDocumentEdited(true);
    // Setting is read back from the Qt widget and clearing from the wrapper, so the two have to
    // agree on the mark. The flag is what is tested, not the text of the title.
    QVERIFY(ctrl_->mainWin.widget()->isWindowModified());
    ctrl_->mainWin.setDocumentEdited(false);
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());
  }
};

QTEST_MAIN(InterfaceTest)
#include "InterfaceTest.moc"
