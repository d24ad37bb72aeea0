/*
 * Times saveTextToFile on a 10 MiB text against a floor that replaces a file through a synced
 * temporary. The text is put in the editor once, before the timing, so that setting it costs the
 * measured save nothing. The saved file is then read back and compared, and a difference ends the
 * case with an exception. Two lighter ways of writing are timed alone for the note.
 */
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Cases.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"

namespace tambrel::bench {

namespace {

constexpr std::size_t kSongBytes = 10 * 1024 * 1024;

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// song's text.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream input(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// The floor with the data also flushed to the disk, as a save that must
// survive a crash does.
void fwriteAndSync(const std::filesystem::path& file, const std::string& bytes) {
  std::FILE* output = std::fopen(file.c_str(), "w");
  if (output == nullptr) throw std::runtime_error("cannot create " + file.string());
  std::fwrite(bytes.data(), bytes.size(), 1, output);
  // The order matters: fsync reaches only what the kernel already has, so the stream's own buffer
  // must be handed over first.
  std::fflush(output);
  ::fsync(::fileno(output));
  std::fclose(output);
}

}  // namespace

Figure measureDocumentSave(const BenchContext& context, LoadedProgram& program) {
  const std::string bytes = mmlSong(kSongBytes);
  const auto floorFile = context.folder / "floor-saved.mml";
  const auto plainFile = context.folder / "fwrite.mml";
  const auto song = context.folder / "saved.mml";
  TambrelCtrl& ctrl = program.ctrl();
  program.useSourceFile(song);
  ctrl.editText.textStorage().setString(QString::fromStdString(bytes));

  Figure figure;
  figure.what = "Saving a 10 MiB editor text, `saveTextToFile`";
  figure.floor =
      "the same bytes replacing a file safely: a temporary file, one `write`, `fsync`, "
      "`rename` over the old file";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  const PairTiming timing =
      timePair(context.runs, {{}, [&] { replaceFileSafely(floorFile, bytes); }},
               {{}, [&] {
                  // A refused save throws, so its short time never enters the medians.
                  if (!ctrl.saveTextToFile()) throw std::runtime_error("the save failed");
                }});
  if (contentOf(song) != bytes) throw std::runtime_error("the saved file does not hold the text");
  figure.take(timing);
  // Removing the file beforehand makes every run create it anew instead of cutting off the last
  // run's content; removing a file that is not there is no error.
  const double plain = timeAlone(context.runs, {[&] { std::filesystem::remove(plainFile); },
                                                [&] { fwriteNewFile(plainFile, bytes); }});
  const double synced = timeAlone(context.runs, {[&] { std::filesystem::remove(plainFile); },
                                                 [&] { fwriteAndSync(plainFile, bytes); }});
  // Both ratios divide the program's median by the lighter floor's: a save of 30 ms against a
  // plain fwrite of 10 ms reads 3.00 ×.
  char note[300];
  std::snprintf(note, sizeof note,
                "the stricter older floors, which leave the old file in place and the data "
                "unsynced or only synced: one `fwrite` to a new file %.2f ms (%.2f ×), "
                "`fwrite` and `fsync` %.2f ms (%.2f ×)",
                plain * 1e3, timing.programSeconds / plain, synced * 1e3,
                timing.programSeconds / synced);
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
