#include "Cases.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"

namespace tambrel::bench {

namespace {
constexpr std::size_t kSongBytes = 10 * 1024 * 1024;
}

Figure measureDocumentSave(const BenchContext& context, LoadedProgram&) {
  const std::string bytes = mmlSong(kSongBytes);
  const auto floorFile = context.folder / "fwrite.mml";

  Figure figure;
  figure.what = "Saving a 10 MiB editor text, `saveTextToFile`";
  figure.floor = "one `fwrite` of the same bytes to a new file";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 2;
  figure.floorValue = timeAlone(context.runs, {[&] { std::filesystem::remove(floorFile); },
                                               [&] { fwriteNewFile(floorFile, bytes); }});
  figure.note = "the document save is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
