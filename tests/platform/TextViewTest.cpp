// What the document relies on in the text views: every character and line end
// comes back as it was given, the user's edits and undos post the undo
// notifications however they are asked for, and the program's own changes
// post none. And ending the application closes its window once, asking nothing.
#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <memory>

#include "platform/Application.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"
#include "platform/WindowDelegate.hpp"

using namespace tambrel::platform;

namespace {

// Counts the two undo notifications from every sender.
class Posted {
 public:
  // Both callbacks hold this object's address, and the same address is the key by which the
  // destructor removes them.
  Posted() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const Notification&) { ++closed; },
        NSUndoManagerWillCloseUndoGroupNotification);
    center.addObserver(
        this, [this](const Notification&) { ++undone; }, NSUndoManagerDidUndoChangeNotification);
  }
  ~Posted() { NotificationCenter::defaultCenter().removeObserver(this); }
  // A copy would not be registered, because the callbacks go on counting in the original.
  Posted(const Posted&) = delete;
  Posted& operator=(const Posted&) = delete;

  int closed = 0;
  int undone = 0;
};

// Takes one undo step by the named route: a key press, the menu's action, the editor's slot, or,
// for any other name, the document itself. The last route goes round the widget, so notifications
// hooked only to the widget would miss it.
void undoBy(QPlainTextEdit& edit, const QString& way) {
  if (way == QLatin1String("shortcut")) {
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  } else if (way == QLatin1String("context menu")) {
    // The caller owns the menu that Qt creates here, so it is deleted when this branch ends.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // The action is found by its object name, which does not depend on the translated text. A
    // failed check leaves only this helper, and the caller's count of undone steps then falls
    // short.
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
  } else if (way == QLatin1String("slot")) {
    edit.undo();
  } else {
    edit.document()->undo();
  }
}

}  // namespace

// Most tests wrap a bare editor in a TextView, then compare what the storage returns with what
// went in, or count posted notifications. The last test works on the static state of Application
// instead and has to reset it.
class TextViewTest : public QObject {
  Q_OBJECT

 private slots:
  void theTextComesBackAsGiven_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("line ends with newlines") << QStringLiteral("a\nb\n");
    QTest::newRow("no newline at the end") << QStringLiteral("a\nb");
    QTest::newRow("carriage return and newline") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone carriage returns") << QStringLiteral("a\rb\r");
    QTest::newRow("mixed line ends") << QStringLiteral("a\r\nb\nc\rd\r\n\n\r\re");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("frame marks") << QStringLiteral("a\ufdd0b\ufdd1c");
    // The length is given because the text starts with a NUL, at which a search for the end would
    // stop with nothing read.
    QTest::newRow("NUL characters") << QString::fromUtf16(u"\0a\0\n\0", 5);
    QTest::newRow("no-break space and tab") << QStringLiteral("a\u00a0b\tc");
    QTest::newRow("byte order mark and others") << QStringLiteral("\ufeffa\ufffcb\ufffd\U0001f3b5");
  }

  void theTextComesBackAsGiven() {
    QFETCH(QString, text);
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    // The old text has two CRLF lines, so line ends remembered from it would show up in the new
    // text if they were not dropped.
    storage.setString(QStringLiteral("something\r\nelse\r\n"));
    storage.setString(text);
    QCOMPARE(storage.string(), text);

    // Appended in pieces, to an empty or a filled view, in a batch or not.
    storage.setString(QString());
    // Cutting at half can leave a piece ending in a line end: "a\rb\r" has 4 characters and splits
    // into "a\r" and "b\r", and the first carriage return must stay alone. An empty text appends
    // two empty pieces.
    const qsizetype half = text.size() / 2;
    storage.appendString(text.left(half));
    storage.appendString(text.mid(half));
    QCOMPARE(storage.string(), text);
    // The view now ends in a CRLF, so the batch has to start on the empty last line without
    // changing the line end before it.
    storage.setString(QStringLiteral("x\r\n"));
    storage.beginEditing();
    storage.appendString(text);
    storage.endEditing();
    QCOMPARE(storage.string(), QStringLiteral("x\r\n") + text);
  }

  void theBytesAreTheTextInUtf8_data() {
    // Calling the other data function adds its column and rows to this test's table, so both tests
    // cover the same texts.
    theTextComesBackAsGiven_data();
    QTest::newRow("lone surrogates") << QString::fromUtf16(u"a\xd800\nb\xdc00\r\n\xd800", 8);
    QString lines;
    for (int line = 0; line < 20000; ++line) {
      lines += QStringLiteral("t150 o4 c8d+e\u266a ; \u66f2 %1").arg(line);
      lines += line % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    QTest::newRow("many lines, more than a slice") << lines;
  }

  void theBytesAreTheTextInUtf8() {
    QFETCH(QString, text);
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    storage.setString(text);
    QCOMPARE(storage.utf8(), text.toUtf8());
    // Text still waiting in a batch is part of it, a surrogate pair cut between the two too.
    const QString pair = QStringLiteral("\U0001f3b5");
    // The first half of the pair ends the stored text and the second half starts the batch.
    // Encoded apart they would be two lone surrogates instead of one four-byte character.
    storage.setString(text + pair.front());
    storage.beginEditing();
    storage.appendString(pair.back() + text);
    QCOMPARE(storage.utf8(), (text + pair + text).toUtf8());
    storage.endEditing();
  }

  void aNewLineEndsLikeTheLineItIsTypedIn() {
    QPlainTextEdit edit;
    TextStorage storage = TextView(&edit).textStorage();
    storage.setString(QStringLiteral("ab\r\ncd\ne"));
    QTextCursor cursor(edit.document());
    // Document positions count a line end as one, even a CRLF, so position 1 lies between "a" and
    // "b".
    cursor.setPosition(1);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Return);
    // The first Return moved the rest along by one: a, break, b, break and c take positions 0 to
    // 4, so 5 lies between "c" and "d". That line ends in a plain newline, and so must the new
    // one.
    cursor.setPosition(5);  // inside "cd"
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(storage.string(), QStringLiteral("a\r\nb\r\nc\nd\ne"));

    // The last line takes the line end before it.
    storage.setString(QStringLiteral("a\r\n"));
    // The end of the text is an empty last line with no line end of its own, so the Return typed
    // after "b" has to copy the CRLF above it.
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, QStringLiteral("b"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(storage.string(), QStringLiteral("a\r\nb\r\n"));
  }

  void editsAndUndosPostTheNotifications_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("shortcut") << "shortcut";
    QTest::newRow("context menu") << "context menu";
    QTest::newRow("undo slot") << "slot";
    QTest::newRow("document's undo") << "document";
  }

  void editsAndUndosPostTheNotifications() {
    QFETCH(QString, way);
    QPlainTextEdit edit;
    TextView view(&edit);
    view.textStorage().setString(QStringLiteral("start\n"));
    edit.moveCursor(QTextCursor::End);
    // Counting starts after the text is set and the cursor moved, so the counts below come from
    // the typing alone.
    Posted posted;

    QTest::keyClicks(&edit, QStringLiteral("abc"));  // a run of typing is one step
    QCOMPARE(posted.closed, 1);
    // The Return closes a second group and the "d" after it a third, which gives 3 in all.
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("d"));
    QCOMPARE(posted.closed, 3);
    QCOMPARE(posted.undone, 0);

    undoBy(edit, way);
    QCOMPARE(posted.undone, 1);
    // The first undo took back "d"; these two take back the line break and then "abc", which
    // leaves the text as it was loaded.
    undoBy(edit, way);
    undoBy(edit, way);
    QCOMPARE(posted.undone, 3);
    QCOMPARE(view.textStorage().string(), QStringLiteral("start\n"));
    // Nothing left to undo: nothing happens, nothing is posted.
    edit.document()->undo();
    QCOMPARE(posted.undone, 3);

    // A redo puts a step back.
    edit.redo();
    // A redo counts as a closed group, from 3 to 4, and not as an undo.
    QCOMPARE(posted.closed, 4);
    QCOMPARE(posted.undone, 3);
  }

  void theProgramsOwnChangesPostNothingAndLeaveNothingToUndo() {
    QPlainTextEdit edit;
    TextView view(&edit);
    // Typed before the counter exists, so it is not counted, but it leaves an undo step that the
    // program's change has to clear.
    QTest::keyClicks(&edit, QStringLiteral("typed"));
    Posted posted;
    TextStorage storage = view.textStorage();
    storage.setString(QStringLiteral("loaded\r\n"));
    storage.appendString(QStringLiteral("more"));
    storage.beginEditing();
    storage.appendString(QStringLiteral("batch"));
    storage.endEditing();
    storage.setString(QString());
    QCOMPARE(posted.closed, 0);
    QCOMPARE(posted.undone, 0);
    QCOMPARE(edit.document()->availableUndoSteps(), 0);
    QVERIFY(edit.document()->isUndoRedoEnabled());
    // With no step left, not even the earlier typing can be undone, and nothing is posted.
    edit.undo();
    QCOMPARE(posted.undone, 0);
    // Counting goes on from there.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QCOMPARE(posted.closed, 1);
  }

  void endingTheApplicationClosesTheWindowOnceWithoutAskingAgain_data() {
    // The second column is how often the delegate must be asked: not at all for the quit command,
    // once when the close starts at the window.
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("asked");
    QTest::newRow("quit command") << "quit" << 0;
    QTest::newRow("window closed by the program") << "close" << 1;
    QTest::newRow("window manager's close") << "window manager" << 1;
  }

  void endingTheApplicationClosesTheWindowOnceWithoutAskingAgain() {
    QFETCH(QString, way);
    QFETCH(int, asked);
    QWidget widget;
    Window window(&widget);
    int asks = 0;
    int willClose = 0;
    WindowDelegate delegate;
    // The delegate ends the application while the window is still asking, and then agrees to
    // close. Both paths lead to closing the same window, so the counts below show that the second
    // neither asks nor closes again.
    delegate.windowShouldClose = [&](Sender) {
      ++asks;
      Application::terminate(nullptr);
      return true;
    };
    delegate.windowWillClose = [&](Sender) { ++willClose; };
    window.setDelegate(delegate);
    // Termination finds the window to close through this setting, so it comes before any of the
    // three ways is tried.
    Application::setMainWindow(window);
    window.makeKeyAndOrderFront();
    // Once the widget is exposed it has a native window, whose handle the window manager's case
    // below needs.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    if (way == QLatin1String("quit")) {
      Application::terminate(nullptr);
    } else if (way == QLatin1String("close")) {
      window.performClose();
    } else {
      // The event goes to the native window rather than the widget, the way a close from the
      // window manager arrives.
      QCloseEvent close;
      QCoreApplication::sendEvent(widget.windowHandle(), &close);
    }

    QCOMPARE(asks, asked);
    QCOMPARE(willClose, 1);
    QVERIFY(!window.isVisible());
    QVERIFY(Application::isTerminating());
    // The window lives on this test's stack and the termination flag is static, so both are
    // cleared before the next row runs.
    Application::setMainWindow(Window());
    Application::resetTerminationForTesting();
  }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TextViewTest)
#include "TextViewTest.moc"
