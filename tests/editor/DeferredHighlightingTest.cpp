// Large changes are highlighted where the user sees them at once and
// everywhere in the end, each line by the time it is shown: the editor's song
// in slices, the result view's links as their lines come into view.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "editor/DeferredHighlighting.hpp"
#include "editor/MessageLinks.hpp"
#include "editor/MmlHighlighter.hpp"
#include "platform/TextView.hpp"

using namespace tambrel;
using editor::DeferredHighlighting;

namespace {

constexpr int kLines = 3000;

// Highlighting shows as extra formats on a block's layout, so an empty list means that it has not
// been highlighted yet. An invalid block has no layout and counts as unformatted.
bool formatted(const QTextBlock& block) {
  return block.layout() != nullptr && !block.layout()->formats().isEmpty();
}

QColor foregroundOf(const QTextBlock& block) {
  if (!formatted(block)) return {};
  return block.layout()->formats().first().format.foreground().color();
}

// A song far longer than one screen, with a comment that opens on one line
// and closes many lines later, past the part that is highlighted at once,
// and one that opens on its last line and never closes.
QString longSong() {
  QString song;
  for (int line = 0; line < kLines; ++line) {
    if (line == 2000) {
      song += QStringLiteral("/* the bridge\n");
    } else if (line == 2010) {
      song += QStringLiteral("end of the bridge */\n");
    } else if (line == kLines - 1) {
      song += QStringLiteral("/* the coda, left open\n");
    } else {
      song += QStringLiteral("A l8 o4 c d e f g a b >c<\n");
    }
  }
  return song;
}

// The long song into the editor as opening a file puts it there, highlighted
// on screen at once and in idle slices after.
void loadInSlices(QPlainTextEdit& editor) {
  auto* highlighter = new editor::MmlHighlighter(editor.document(), editor.palette());
  new DeferredHighlighting(highlighter, &editor, DeferredHighlighting::Rest::InIdleSlices);
  platform::TextView(&editor).textStorage().setString(longSong());
}

// Whether the slices have reached the end of the long song: the line after
// its last is inside the comment opened there.
bool highlightedToTheEnd(const QTextDocument* document) {
  return document->lastBlock().userState() != -1;
}

// Scrolls the editor as going to a line does.
QTextBlock show(QPlainTextEdit& editor, int line) {
  const QTextBlock block = editor.document()->findBlockByNumber(line);
  editor.setTextCursor(QTextCursor(block));
  editor.centerCursor();
  return block;
}

QColor commentColour(const QPlainTextEdit& editor) {
  return editor::MmlHighlighter::formatFor(mmltext::MmlStyle::Comment, editor.palette())
      .foreground()
      .color();
}

}  // namespace

class DeferredHighlightingTest : public QObject {
  Q_OBJECT

 private slots:
  void aLoadedSongIsHighlightedOnScreenAtOnceAndEverywhereInTheEnd() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();

    QVERIFY(formatted(document->findBlockByNumber(0)));
    QVERIFY(!formatted(document->findBlockByNumber(2500)));
    QTRY_VERIFY(highlightedToTheEnd(document));
    // Lines never shown hold no formats; each has them as it is shown.
    QVERIFY(!formatted(document->findBlockByNumber(2500)));
    const QColor comment = commentColour(editor);
    QCOMPARE(foregroundOf(show(editor, 2005)), comment);
    const QTextBlock afterTheBridge = show(editor, 2011);
    QVERIFY(formatted(afterTheBridge));
    QVERIFY(foregroundOf(afterTheBridge) != comment);
    QCOMPARE(foregroundOf(show(editor, kLines - 1)), comment);
  }

  void linesScrolledToWhileTheSlicesRunAreHighlighted() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    const QColor comment = commentColour(editor);
    // Read with the load but below its first screen: highlighted when shown.
    QVERIFY(!formatted(document->findBlockByNumber(300)));
    QVERIFY(formatted(show(editor, 300)));
    // Far below what the slices have reached: highlighted when they get there.
    const QTextBlock inTheBridge = show(editor, 2005);
    QTRY_COMPARE(foregroundOf(inTheBridge), comment);
    // Passed while off screen: highlighted as it comes back into view.
    QVERIFY(!formatted(document->findBlockByNumber(1000)));
    QVERIFY(formatted(show(editor, 1000)));
    QVERIFY(foregroundOf(document->findBlockByNumber(1000)) != comment);
    QTRY_VERIFY(highlightedToTheEnd(document));
    QCOMPARE(foregroundOf(show(editor, 2005)), comment);
  }

  void linesAWindowMadeTallerShowsAreHighlighted() {
    QPlainTextEdit editor;
    editor.resize(600, 200);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(highlightedToTheEnd(document));
    editor.verticalScrollBar()->setValue(1000);
    const QTextBlock below = document->findBlockByNumber(1040);
    QVERIFY(!formatted(below));
    editor.resize(600, 1200);
    QTRY_VERIFY(formatted(below));
  }

  void typingWhileTheSlicesRunIsHighlightedAtOnce() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    editor.setFocus();
    editor.setTextCursor(QTextCursor(document->findBlockByNumber(5)));
    QTest::keyClicks(&editor, QStringLiteral("/* "));
    QVERIFY(document->findBlockByNumber(5).text().startsWith(QStringLiteral("/* A l8")));
    const QColor comment = commentColour(editor);
    QCOMPARE(foregroundOf(document->findBlockByNumber(5)), comment);
    QCOMPARE(foregroundOf(document->findBlockByNumber(6)), comment);
    QTRY_VERIFY(highlightedToTheEnd(document));
    QCOMPARE(foregroundOf(show(editor, 1500)), comment);
    QVERIFY(foregroundOf(show(editor, 2011)) != comment);
  }

  void linesHighlightedOffScreenRepaintNothing() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    // A scroll bar appearing with the song would repaint the view.
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    int repaints = 0;
    connect(&editor, &QPlainTextEdit::updateRequest, this, [&repaints] { ++repaints; });
    QTRY_VERIFY(highlightedToTheEnd(document));
    QCOMPARE(repaints, 0);
  }

  void linesHighlightedOffScreenAreNotLaidOut() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(highlightedToTheEnd(document));
    QCOMPARE(document->findBlockByNumber(2500).layout()->lineCount(), 0);
  }

  void linesHighlightedOnScreenAreRepainted() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    editor.verticalScrollBar()->setValue(2500);
    QTextDocument* document = editor.document();
    QVERIFY(!formatted(document->findBlockByNumber(2500)));
    int repaints = 0;
    connect(&editor, &QPlainTextEdit::updateRequest, this, [&repaints] { ++repaints; });
    QTRY_VERIFY(formatted(document->findBlockByNumber(2500)));
    QVERIFY(repaints > 0);
  }

  void anEditInALargeSongIsHighlightedAtOnce() {
    QPlainTextEdit editor;
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(highlightedToTheEnd(document));

    QTextCursor cursor(document->findBlockByNumber(10));
    cursor.insertText(QStringLiteral("/* "));
    const QColor comment = commentColour(editor);
    QCOMPARE(foregroundOf(document->findBlockByNumber(11)), comment);
  }

  void aLargePasteThatOpensACommentCommentsOutTheLinesAfterIt() {
    QPlainTextEdit editor;
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(highlightedToTheEnd(document));

    // Too large to be formatted at once as typing is, and fewer lines than
    // are formatted at once with a large change.
    QString paste;
    for (int line = 0; line < 100; ++line)
      paste += QStringLiteral("A ") + QString(200, u'c') + u'\n';
    paste += QStringLiteral("/* the rest is a comment\n");
    QTextCursor(document->findBlockByNumber(10)).insertText(paste);
    const QColor comment = commentColour(editor);
    QTRY_COMPARE(foregroundOf(show(editor, 1500)), comment);
  }

  void aLongOutputsLinksAreFormattedAsTheyComeIntoView() {
    QPlainTextEdit results;
    QPlainTextEdit editor;
    results.resize(600, 300);
    results.show();
    editor.setPlainText(QStringLiteral("A c\n"));
    new editor::MessageLinks(&results, &editor, [] { return QStringLiteral("/songs/song.mml"); });
    QString output;
    // Columns reach 3000 though the editor's line has three characters: the format is expected
    // whether or not the column exists.
    for (int line = 1; line <= kLines; ++line)
      output += QStringLiteral("song.mml:1:%1: warning: shorter than one frame\n").arg(line);
    platform::TextView(&results).textStorage().setString(output);
    QCoreApplication::processEvents();
    QTextDocument* document = results.document();

    QVERIFY(formatted(document->findBlockByNumber(0)));
    QVERIFY(!formatted(document->findBlockByNumber(kLines - 2)));
    results.verticalScrollBar()->setValue(results.verticalScrollBar()->maximum());
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 2)));
    // The jump to the end skips the middle, which never came into view and so stays plain.
    QVERIFY(!formatted(document->findBlockByNumber(kLines / 2)));
  }
};

QTEST_MAIN(DeferredHighlightingTest)
#include "DeferredHighlightingTest.moc"
