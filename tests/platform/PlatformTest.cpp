// The platform layer's behaviours that the controller relies on.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/Paths.hpp"
#include "platform/PopUpButton.hpp"
#include "platform/TextView.hpp"

using namespace tambrel::platform;

// Exercises thin wrappers over Qt widgets and plain path strings: a menu is installed in a combo
// box, paths are split and joined, and text goes into an editor through its storage. The widget
// tests make a fresh widget, wrap it, act through the wrapper and then read the result from the
// wrapper, the widget or its document. The bundle path is set through a static call, so its test
// puts a null string back at the end. Rows from pathOperations_data drive pathOperations.
class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void installingAMenuReplacesEveryItemAndSelectsTheFirst() {
    QComboBox box;
    PopUpButton popup(&box);
    Menu first;
    first.addItem({QStringLiteral("one"), 7});
    first.addItem({QStringLiteral("two"), 8});
    popup.setMenu(first);
    // Index 1 is chosen so that a selection left over from the first menu would show: after the
    // second menu, index 0 and tag 3 are expected, not index 1 or tag 8.
    popup.selectItemAtIndex(1);
    QCOMPARE(popup.selectedTag(), 8);

    Menu second;
    second.addItem({QStringLiteral("three"), 3});
    popup.setMenu(second);
    QCOMPARE(popup.numberOfItems(), 1);
    QCOMPARE(popup.indexOfSelectedItem(), 0);
    QCOMPARE(popup.selectedItem()->title, QStringLiteral("three"));
    QCOMPARE(popup.lastItem()->tag, 3);
  }

  void nothingSelectedReadsMinusOneAndNone() {
    QComboBox box;
    PopUpButton popup(&box);
    popup.setMenu(Menu());
    QCOMPARE(popup.selectedTag(), -1);
    QCOMPARE(popup.indexOfSelectedItem(), -1);
    QVERIFY(!popup.selectedItem());
    QVERIFY(!popup.lastItem());

    Menu menu;
    // The item's tag is 0, a valid tag, so the -1 read below can only mean that nothing is
    // selected.
    menu.addItem({QStringLiteral("a"), 0});
    popup.setMenu(menu);
    // An index of -1 clears the selection although the menu still has an item.
    popup.selectItemAtIndex(-1);
    QCOMPARE(popup.selectedTag(), -1);
    QVERIFY(!popup.selectedItem());
  }

  void installingAMenuSendsNoAction() {
    QComboBox box;
    int sent = 0;
    // QComboBox emits activated when the user picks an item, not when code changes the index, so
    // it stands for the action here.
    connect(&box, &QComboBox::activated, [&] { ++sent; });
    Menu menu;
    menu.addItem({QStringLiteral("a"), 0});
    PopUpButton(&box).setMenu(menu);
    QCOMPARE(sent, 0);
  }

  void pathOperations_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("appended");
    QTest::newRow("full path") << "/Users/me/song.mml"
                               << "song.mml"
                               << "/Users/me"
                               << "/Users/me/song.mml/x";
    // The root is its own last component and its own parent, and joining to it must not double the
    // separator.
    QTest::newRow("root") << "/"
                          << "/"
                          << "/"
                          << "/x";
    QTest::newRow("under root") << "/tmp"
                                << "tmp"
                                << "/"
                                << "/tmp/x";
    // A separator at the end is not a component: "a/" ends in "a", has an empty parent, and joins
    // to "a/x" with one separator.
    QTest::newRow("trailing separator") << "a/"
                                        << "a"
                                        << ""
                                        << "a/x";
    QTest::newRow("bare name") << "newsong.mml"
                               << "newsong.mml"
                               << ""
                               << "newsong.mml/x";
    // Appending to an empty path gives the relative "x", not "/x".
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "x";
    QTest::newRow("folder with trailing separator") << "/tmp/lock/"
                                                    << "lock"
                                                    << "/tmp"
                                                    << "/tmp/lock/x";
  }

  void pathOperations() {
    QFETCH(QString, path);
    QFETCH(QString, last);
    QFETCH(QString, deleted);
    QFETCH(QString, appended);
    QCOMPARE(lastPathComponent(path), last);
    QCOMPARE(stringByDeletingLastPathComponent(path), deleted);
    QCOMPARE(stringByAppendingPathComponent(path, QStringLiteral("x")), appended);
  }

  void bundlePathHasNoTrailingSeparator() {
    Bundle::setMainBundlePathForTesting(QStringLiteral("/opt/Tool.app/"));
    QCOMPARE(Bundle::mainBundle().bundlePath(), QStringLiteral("/opt/Tool.app"));
    Bundle::setMainBundlePathForTesting(QString());
  }

  void textStorageChangesAreNotUndoable() {
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    storage.setString(QStringLiteral("a"));
    storage.appendString(QStringLiteral("b"));
    QCOMPARE(storage.string(), QStringLiteral("ab"));
    QCOMPARE(edit.document()->availableUndoSteps(), 0);
    // Switching undo off for good would also leave zero steps, so it must still be on afterwards.
    QVERIFY(edit.document()->isUndoRedoEnabled());
  }

  void aBatchAppearsWholeAtItsEnd() {
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    storage.beginEditing();
    storage.appendString(QStringLiteral("first\n"));
    storage.appendString(QStringLiteral("second"));
    // The document is read directly because only it shows what the user would see while the batch
    // is open.
    QCOMPARE(edit.document()->toPlainText(), QString());
    storage.endEditing();
    QCOMPARE(edit.document()->toPlainText(), QStringLiteral("first\nsecond"));
  }

  void theWholeTextKeepsEveryCharacter() {
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    // QTextDocument's own plain text turns a no-break space into a space, so the storage has to
    // give the original character back by other means.
    const QString text = QStringLiteral("a\u00a0b\tc\n\nd\u3042");
    storage.setString(text);
    QCOMPARE(storage.string(), text);
  }

  void aFontSetOnTheStorageAppliesToAllItsText() {
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    storage.setString(QStringLiteral("x"));
    // The size must reach the widget and the document's default font alike, since each holds a
    // font of its own.
    storage.setFont(Font::userFixedPitchFont(10));
    QCOMPARE(edit.font().pointSizeF(), 10.0);
    QCOMPARE(edit.document()->defaultFont().pointSizeF(), 10.0);
  }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
