// Large changes are highlighted where the user sees them at once and
// everywhere in the end: the editor's song in slices, the result view's links
// as their lines come into view.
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

bool formatted(const QTextBlock& block) {
  return block.layout() != nullptr && !block.layout()->formats().isEmpty();
}

QColor foregroundOf(const QTextBlock& block) {
  return block.layout()->formats().first().format.foreground().color();
}

// A song far longer than one screen, with a comment that opens on one line
// and closes many lines later, past the part that is highlighted at once.
QString longSong() {
  QString song;
  for (int line = 0; line < kLines; ++line) {
    if (line == 2000) {
      song += QStringLiteral("/* the bridge\n");
    } else if (line == 2010) {
      song += QStringLiteral("end of the bridge */\n");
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
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));
    const QColor comment = commentColour(editor);
    QCOMPARE(foregroundOf(document->findBlockByNumber(2005)), comment);
    QVERIFY(foregroundOf(document->findBlockByNumber(2011)) != comment);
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
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));
    QCOMPARE(repaints, 0);
  }

  void linesHighlightedOffScreenAreNotLaidOut() {
    QPlainTextEdit editor;
    editor.resize(600, 400);
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));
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
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));
    QVERIFY(repaints > 0);
  }

  void anEditInALargeSongIsHighlightedAtOnce() {
    QPlainTextEdit editor;
    editor.show();
    loadInSlices(editor);
    QTextDocument* document = editor.document();
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));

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
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 1)));

    // Too large to be formatted at once as typing is, and fewer lines than
    // are formatted at once with a large change.
    QString paste;
    for (int line = 0; line < 100; ++line)
      paste += QStringLiteral("A ") + QString(200, u'c') + u'\n';
    paste += QStringLiteral("/* the rest is a comment\n");
    QTextCursor(document->findBlockByNumber(10)).insertText(paste);
    const QColor comment = commentColour(editor);
    QTRY_COMPARE(foregroundOf(document->findBlockByNumber(1500)), comment);
  }

  void aLongOutputsLinksAreFormattedAsTheyComeIntoView() {
    QPlainTextEdit results;
    QPlainTextEdit editor;
    results.resize(600, 300);
    results.show();
    editor.setPlainText(QStringLiteral("A c\n"));
    new editor::MessageLinks(&results, &editor, [] { return QStringLiteral("/songs/song.mml"); });
    QString output;
    for (int line = 1; line <= kLines; ++line)
      output += QStringLiteral("song.mml:1:%1: warning: shorter than one frame\n").arg(line);
    platform::TextView(&results).textStorage().setString(output);
    QCoreApplication::processEvents();
    QTextDocument* document = results.document();

    QVERIFY(formatted(document->findBlockByNumber(0)));
    QVERIFY(!formatted(document->findBlockByNumber(kLines - 2)));
    results.verticalScrollBar()->setValue(results.verticalScrollBar()->maximum());
    QTRY_VERIFY(formatted(document->findBlockByNumber(kLines - 2)));
    QVERIFY(!formatted(document->findBlockByNumber(kLines / 2)));
  }
};

QTEST_MAIN(DeferredHighlightingTest)
#include "DeferredHighlightingTest.moc"
