// The editing aids on the real interface: highlighting, line numbers, window
// titles and jumps from the compiler's messages, none of which may touch the
// editor's text, its undo history or the modification count.
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "editor/LineNumberGutter.hpp"
#include "editor/MmlHighlighter.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"
#include "platform/NotificationCenter.hpp"

using namespace tambrel;

namespace {

const QString song =
    QStringLiteral("#TITLE Jump\nA t150 o4 l8\nA c d e f\n/* a comment\nover lines */ ; end");

// The format that the layout shows at a position of the document.
QTextCharFormat shownFormatAt(QTextDocument* document, int position) {
  // Layout formats count from the start of their block, the caller's position from the start of
  // the document.
  const QTextBlock block = document->findBlock(position);
  const int inBlock = position - block.position();
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (inBlock >= range.start && inBlock < range.start + range.length) return range.format;
  }
  // No range covers the position: a default format, neither italic nor underlined.
  return {};
}

}  // namespace

// What must not move: the text, the undo history and the modification count,
// with every signal and notification by which an edit would show.
struct Untouched {
  QString text;
  int undoSteps = 0;
  bool modified = false;
  std::int32_t count = 0;
};

// One interface serves all the tests, so text, cursor and palette carry over from one to the next;
// a test sets the text it relies on, and the one that changes the palette puts it back. Tests that
// must leave the song alone take a snapshot, act and compare, with notifications_ set to 0 before
// the action.
class EditorAidsTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir folder_;
  int notifications_ = 0;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QPlainTextEdit* results() const { return ctrl_->text.widget(); }

  Untouched snapshot() const {
    return {ctrl_->editText.textStorage().string(), editor()->document()->availableUndoSteps(),
            editor()->document()->isModified(), ctrl_->save_cnt};
  }

  // A failing QCOMPARE returns from this function only: the failure is recorded, but the calling
  // test goes on.
  static void compare(const Untouched& before, const Untouched& after) {
    QCOMPARE(after.text, before.text);
    QCOMPARE(after.undoSteps, before.undoSteps);
    QCOMPARE(after.modified, before.modified);
    QCOMPARE(after.count, before.count);
  }

  // The song as the user typed it, so that there is an undo history to keep.
  void typeSong() {
    ctrl_->editText.textStorage().setString(QString());
    editor()->setFocus();
    // Real key presses for the first line; the rest, from its line break on, goes in as one
    // insertion at the end.
    QTest::keyClicks(editor(), song.section(u'\n', 0, 0));
    QTextCursor end(editor()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(song.mid(song.indexOf(u'\n')));
    QCOMPARE(ctrl_->editText.textStorage().string(), song);
    QVERIFY(editor()->document()->availableUndoSteps() > 0);
  }

  void clickLine(int line) {
    // line counts from 0. The cursor's rectangle lies at the line's start, in viewport
    // coordinates; 4 pixels further is the first character.
    const QTextBlock block = results()->document()->findBlockByNumber(line);
    const QRect place = results()->cursorRect(QTextCursor(block));
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, place.center() + QPoint(4, 0));
  }

 private slots:
  void initTestCase() {
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
    QVERIFY(QTest::qWaitForWindowExposed(interface_.mainWindow.widget()));
    for (const QString& name : {platform::NSUndoManagerWillCloseUndoGroupNotification,
                                platform::NSUndoManagerDidUndoChangeNotification}) {
      // The callback holds this object, so cleanupTestCase removes it while the object still
      // exists.
      platform::NotificationCenter::defaultCenter().addObserver(
          this, [this](const platform::Notification&) { ++notifications_; }, name);
    }
    // Only the path is set; no file is written here. Messages that name song.mml, alone or with
    // this folder, are about this path.
    ctrl_->name_file = folder_.filePath(QStringLiteral("song.mml"));
    // Counting, as after start-up.
    ctrl_->save_cnt = 0;
  }

  void cleanupTestCase() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

  void theEditorIsFixedWidthWithLineNumbers() {
    // Fixed width as the eye sees it: some fonts that are, do not say so.
    const QFontMetrics metrics(editor()->font());
    QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    QCOMPARE(metrics.horizontalAdvance(u'.'), metrics.horizontalAdvance(u'@'));
    auto* gutter = ctrl_->mainWin.widget()->findChild<editor::LineNumberGutter*>();
    QVERIFY(gutter);
    QVERIFY(gutter->isVisible());
    QVERIFY(gutter->width() > 0);
    QCOMPARE(gutter->geometry().top(), editor()->geometry().top());
    QVERIFY(gutter->geometry().right() < editor()->geometry().left());
  }

  void theGutterWidensForLongerLineNumbers() {
    auto* gutter = ctrl_->mainWin.widget()->findChild<editor::LineNumberGutter*>();
    // n line breaks make n + 1 lines; room for three digits from the first.
    ctrl_->editText.textStorage().setString(QStringLiteral("A c\n").repeated(98));
    const int threeDigits = gutter->sizeHint().width();
    ctrl_->editText.textStorage().setString(QStringLiteral("A c\n").repeated(998));
    QCOMPARE(gutter->sizeHint().width(), threeDigits);
    ctrl_->editText.textStorage().setString(QStringLiteral("A c\n").repeated(999));
    QVERIFY(gutter->sizeHint().width() > threeDigits);
    // The hint changes at once, the width itself only when the layout has handled its events.
    QCoreApplication::processEvents();
    QCOMPARE(gutter->width(), gutter->sizeHint().width());
  }

  void theWindowsHaveTheirTitles_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mainTitle");
    // [*] is Qt's placeholder for the mark of a modified window, and title() is expected to return
    // it as it stands. An empty file name leaves only the program's name.
    QTest::newRow("a file") << "song.mml"
                            << "song.mml[*] — Tambrel";
    QTest::newRow("another file") << "newsong.mml"
                                  << "newsong.mml[*] — Tambrel";
    QTest::newRow("no file") << ""
                             << "Tambrel[*]";
  }

  void theWindowsHaveTheirTitles() {
    QFETCH(QString, fileName);
    QFETCH(QString, mainTitle);
    ctrl_->file.setStringValue(fileName);
    QCOMPARE(ctrl_->mainWin.title(), mainTitle);
    QCOMPARE(ctrl_->resultWin.title(), QStringLiteral("Compile output"));
    QCOMPARE(ctrl_->prefpanel.title(), QStringLiteral("Preferences"));
  }

  void highlightingShowsTheScoreAndTouchesNothing() {
    notifications_ = 0;
    typeSong();
    // The count follows real edits, so that it could show a stray one.
    QVERIFY(notifications_ > 0);
    QVERIFY(ctrl_->save_cnt > 0);
    // The spies start after the typing, so both counts must still be 0 at the end.
    QSignalSpy undoSteps(editor()->document(), &QTextDocument::undoCommandAdded);
    QSignalSpy modification(editor()->document(), &QTextDocument::modificationChanged);
    notifications_ = 0;
    const Untouched before = snapshot();
    auto* highlighter = editor()->document()->findChild<editor::MmlHighlighter*>();
    QVERIFY(highlighter);
    highlighter->rehighlight();
    // A change of the system's palette highlights everything again, in its colours.
    QPalette dark = editor()->palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    editor()->setPalette(dark);
    QCoreApplication::processEvents();
    compare(before, snapshot());
    QCOMPARE(undoSteps.count(), 0);
    QCOMPARE(modification.count(), 0);
    QCOMPARE(notifications_, 0);

    // The highlighting is there: a note, and the second line of a block comment.
    QTextDocument* document = editor()->document();
    // The expected colour comes from the dark palette, so highlighting left in the old colours
    // would fail wherever the two differ.
    const int note = static_cast<int>(song.indexOf(QStringLiteral("c d e")));
    QCOMPARE(shownFormatAt(document, note).foreground().color(),
             editor::MmlHighlighter::formatFor(mmltext::MmlStyle::Note, dark).foreground().color());
    const int commentEnd = static_cast<int>(song.indexOf(QStringLiteral("lines */")));
    // This line has no opening mark of its own; it is italic because the comment continues from
    // the line above.
    QVERIFY(shownFormatAt(document, commentEnd).fontItalic());
    // Back to the default palette for the tests that follow.
    editor()->setPalette(QPalette());
  }

  void anEditReHighlightsTheLinesAfterIt() {
    typeSong();
    QTextDocument* document = editor()->document();
    const int afterComment = static_cast<int>(song.indexOf(QStringLiteral("; end")));
    QVERIFY(shownFormatAt(document, afterComment).fontItalic());
    // Typing "*/" at the end of the comment's first line closes it there.
    QTextCursor cursor(document->findBlockByNumber(3));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor()->setTextCursor(cursor);
    QTest::keyClicks(editor(), QStringLiteral("*/"));
    // The two typed characters come before this text and move it on by 2.
    const int overLines = static_cast<int>(song.indexOf(QStringLiteral("over lines")) + 2);
    QVERIFY(!shownFormatAt(document, overLines).fontItalic());
  }

  void aMessageJumpsToItsPlace_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("position");  // -1: the editor's cursor stays where it was
    QTest::newRow("click, line and column") << "song.mml:3:5: error: x" << false << 29;
    QTest::newRow("Enter, line and column") << "song.mml:3:5: error: x" << true << 29;
    QTest::newRow("click, full path and no column")
        << folder_.filePath(QStringLiteral("song.mml:2: warning: y")) << false << 12;
    QTest::newRow("click, a line past the end") << "song.mml:9:1: error: x" << false << -1;
    QTest::newRow("Enter, a column past the line's end") << "song.mml:1:40: error: x" << true << -1;
    QTest::newRow("click, another file") << "other.mml:3:5: error: x" << false << -1;
    QTest::newRow("click, the summary line") << "song.nsf: 4096 bytes" << false << -1;
  }

  void aMessageJumpsToItsPlace() {
    QFETCH(QString, message);
    QFETCH(bool, byEnter);
    QFETCH(int, position);
    typeSong();
    QTextCursor start(editor()->document());
    // Neither the start of the text nor the target of a row, so a cursor that stayed can be told
    // from one that was moved.
    start.setPosition(1);
    editor()->setTextCursor(start);
    ctrl_->text.textStorage().setString(QStringLiteral("before\n") + message +
                                        QStringLiteral("\nafter"));
    // The result window has to be active first, so that the checks can tell whether it stays so or
    // gives way to the main window.
    ctrl_->resultWin.makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->resultWin.widget()));
    QSignalSpy undoSteps(editor()->document(), &QTextDocument::undoCommandAdded);
    notifications_ = 0;
    const Untouched before = snapshot();

    if (byEnter) {
      // Selects the whole line, with the cursor at its end. In an editable view Enter would
      // replace it, which the comparison with the full output below would show.
      QTextCursor line(results()->document()->findBlockByNumber(1));
      line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      results()->setTextCursor(line);
      results()->setFocus();
      QTest::keyClick(results(), Qt::Key_Return);
    } else {
      clickLine(1);
    }

    compare(before, snapshot());
    QCOMPARE(undoSteps.count(), 0);
    QCOMPARE(notifications_, 0);
    QVERIFY(results()->isReadOnly());
    QCOMPARE(results()->toPlainText(),
             QStringLiteral("before\n") + message + QStringLiteral("\nafter"));
    // Without a jump the result window stays active; with one the main window takes over and the
    // editor has the focus, with nothing selected.
    if (position < 0) {
      QCOMPARE(editor()->textCursor().position(), 1);
      QCOMPARE(QApplication::activeWindow(), ctrl_->resultWin.widget());
    } else {
      QCOMPARE(editor()->textCursor().position(), position);
      QVERIFY(!editor()->textCursor().hasSelection());
      QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
      QCOMPARE(QApplication::focusWidget(), editor());
    }
  }

  void onlyMessagesAboutTheSourceShowAsLinks() {
    ctrl_->text.textStorage().setString(
        QStringLiteral("song.mml:3:5: error: x\nother.mml:1:1: error: y\nsong.nsf: 4096 bytes"));
    QCoreApplication::processEvents();
    QTextDocument* document = results()->document();
    // Offset 2 lies inside each line's text. The second line names another file and the third has
    // no line number, so neither is a link.
    QVERIFY(shownFormatAt(document, 2).fontUnderline());
    QVERIFY(
        !shownFormatAt(document, document->findBlockByNumber(1).position() + 2).fontUnderline());
    QVERIFY(
        !shownFormatAt(document, document->findBlockByNumber(2).position() + 2).fontUnderline());
  }

  void theResultViewStaysReadOnly() {
    ctrl_->text.textStorage().setString(QStringLiteral("song.mml:3:5: error: x"));
    results()->setFocus();
    // The keys go straight to the view, and neither typing nor Backspace may change its text.
    QTest::keyClicks(results(), QStringLiteral("xyz"));
    QTest::keyClick(results(), Qt::Key_Backspace);
    QCOMPARE(results()->toPlainText(), QStringLiteral("song.mml:3:5: error: x"));
    QVERIFY(results()->isReadOnly());
  }
};

QTEST_MAIN(EditorAidsTest)
#include "EditorAidsTest.moc"
