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
  const auto song = context.folder / "ten-megabytes.mml";
  writeFile(song, mmlSong(kSongBytes));
  std::unique_ptr<QPlainTextEdit> floorView = floorViewLike(*program.ctrl().editText.widget());

  Figure figure;
  figure.what = "Loading a 10 MiB MML file into the editor, `readTextFromFile`";
  figure.floor = "one `fread` of the file, then `setPlainText` without highlighting";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  figure.floorValue = timeAlone(
      context.runs, {[&] { floorView->clear(); }, [&] { freadAndShow(song, *floorView); }});
  figure.note = "the document load is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
