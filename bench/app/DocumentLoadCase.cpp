#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <stdexcept>

#include "Cases.hpp"
#include "FloorView.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {

namespace {
constexpr std::size_t kSongBytes = 10 * 1024 * 1024;
}

Figure measureDocumentLoad(const BenchContext& context, LoadedProgram& program) {
  const auto song = context.folder / "ten-mebibytes.mml";
  const std::string bytes = mmlSong(kSongBytes);
  writeFile(song, bytes);
  TambrelCtrl& ctrl = program.ctrl();
  program.useSourceFile(song);
  platform::TextStorage editor = ctrl.editText.textStorage();
  std::unique_ptr<QPlainTextEdit> floorView = floorViewLike(*ctrl.editText.widget());

  Figure figure;
  figure.what =
      "Loading a 10 MiB MML file into the editor, `readTextFromFile`, highlighting included";
  figure.floor = "one `fread` of the file, then `setPlainText` without highlighting";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  const PairTiming timing =
      timePair(context.runs, {[&] { floorView->clear(); }, [&] { freadAndShow(song, *floorView); }},
               {[&] { editor.setString(QString()); },
                [&] {
                  ctrl.readTextFromFile();
                  QCoreApplication::processEvents();
                }});
  if (editor.string() != QString::fromStdString(bytes))
    throw std::runtime_error("the editor does not hold the loaded file");
  // Highlighting may be put off beyond what the user sees, but not for the top.
  const QTextBlock shown = ctrl.editText.widget()->document()->findBlockByNumber(6);
  if (shown.layout() == nullptr || shown.layout()->formats().isEmpty())
    throw std::runtime_error("the loaded song is not highlighted where it is shown");
  figure.floorValue = timing.floorSeconds;
  figure.programValue = timing.programSeconds;
  return figure;
}

}  // namespace tambrel::bench
