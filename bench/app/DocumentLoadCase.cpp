/*
 * Times the program's loading of a 10 MiB song against a plain read-and-show floor, both until the
 * event loop is idle. Both sides read the same file, and each empties its view in the prepare
 * step, which timePair leaves out of the times. The editor's text and the highlighting are checked
 * before the figure takes the medians, so a load that went wrong throws instead of being reported.
 * A second pair, timed only to the first turn of the event loop, goes into the note.
 */
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cstdio>
#include <stdexcept>

#include "Cases.hpp"
#include "EventLoop.hpp"
#include "FloorView.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {

namespace {

constexpr std::size_t kSongBytes = 10 * 1024 * 1024;

// The plainest highlighting of every line: one format over each line, set by
// Qt's own highlighter, with nothing of the song's dialect in it.
class OneFormatALine : public QSyntaxHighlighter {
 public:
  explicit OneFormatALine(QTextDocument* document) : QSyntaxHighlighter(document) {
    format_.setForeground(Qt::darkBlue);
  }

 protected:
  void highlightBlock(const QString& text) override {
    setFormat(0, static_cast<int>(text.size()), format_);
  }

 private:
  QTextCharFormat format_;
};

// Qt's highlighter keeps its formats in the block's layout and not in the text, so an empty list
// means that the line has no highlighting yet.
bool highlighted(const QTextBlock& block) {
  return block.layout() != nullptr && !block.layout()->formats().isEmpty();
}

}  // namespace

Figure measureDocumentLoad(const BenchContext& context, LoadedProgram& program) {
  const auto song = context.folder / "ten-mebibytes.mml";
  const std::string bytes = mmlSong(kSongBytes);
  writeFile(song, bytes);
  TambrelCtrl& ctrl = program.ctrl();
  program.useSourceFile(song);
  platform::TextStorage editor = ctrl.editText.textStorage();
  std::unique_ptr<QPlainTextEdit> floorView = floorViewLike(*ctrl.editText.widget());
  // Declared after the view so that it is destroyed first: the document is its QObject parent and
  // would otherwise delete an object on the stack.
  OneFormatALine floorHighlighter(floorView->document());

  Figure figure;
  figure.what =
      "Loading a 10 MiB MML file into the editor, `readTextFromFile`, until the event loop is "
      "idle with every line highlighted (those off screen formatted as they are shown)";
  figure.floor =
      "one `fread` of the file, `setPlainText` on a view with a `QSyntaxHighlighter` setting one "
      "format a line, until the event loop is idle";
  figure.judgement = Judgement::TimeAtMost;
  // With a floor of 400 ms, for example, the program may take up to 600 ms.
  figure.target = 1.5;
  const PairTiming timing = timePair(context.runs,
                                     {[&] {
                                        // Emptying the view can leave work in the event queue. It
                                        // is finished here, before the clock starts, so that none
                                        // of it counts as loading.
                                        floorView->clear();
                                        processEventsUntilIdle();
                                      },
                                      [&] {
                                        freadAndShow(song, *floorView);
                                        processEventsUntilIdle();
                                      }},
                                     {[&] {
                                        editor.setString(QString());
                                        processEventsUntilIdle();
                                      },
                                      [&] {
                                        ctrl.readTextFromFile();
                                        processEventsUntilIdle();
                                      }});
  // The floor never touches the editor, so whichever side ran last, the editor still holds the
  // text of the program's last load.
  if (editor.string() != QString::fromStdString(bytes))
    throw std::runtime_error("the editor does not hold the loaded file");
  QPlainTextEdit* view = ctrl.editText.widget();
  const QTextDocument* document = view->document();
  // Read before the cursor moves below, so that it tells what the load itself highlighted and not
  // what scrolling added.
  const bool topShown = highlighted(document->findBlockByNumber(6));
  // The program gives a line off screen its formats as it comes into view.
  const QTextBlock end = document->lastBlock().previous();
  view->setTextCursor(QTextCursor(end));
  view->centerCursor();
  if (!topShown || !highlighted(end) || !highlighted(floorView->document()->lastBlock().previous()))
    throw std::runtime_error("the loaded song is not highlighted to its end");
  figure.take(timing);
  // The older floor: no highlighting at all.
  floorHighlighter.setDocument(nullptr);
  const PairTiming firstPaint =
      timePair(context.runs, {[&] { floorView->clear(); }, [&] { freadAndShow(song, *floorView); }},
               {[&] { editor.setString(QString()); },
                [&] {
                  // One call of processEvents, not a run until idle: highlighting put off for
                  // later turns stays outside this time.
                  ctrl.readTextFromFile();
                  QCoreApplication::processEvents();
                }});
  char note[300];
  std::snprintf(
      note, sizeof note,
      "to the first turn of the event loop only (the top highlighted, the rest not "
      "yet), against the older floor, `setPlainText` without highlighting, to its first turn: "
      "%.2f ms against %.2f ms, %.2f ×",
      firstPaint.programSeconds * 1e3, firstPaint.floorSeconds * 1e3,
      firstPaint.programSeconds / firstPaint.floorSeconds);
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
