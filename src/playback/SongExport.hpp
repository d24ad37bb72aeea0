#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tambrel/common/result.hpp"
#include "tambrel/render/render_options.hpp"
#include "tambrel/render/renderer.hpp"

namespace tambrel::playback {

// A saved song compiled in this process, ready to be written as WAV files.
// What an export asks the person depends on it: a loop count only for a song
// that loops.
//
//   auto song = SongExport::compile("/songs/song.mml", "/songs/samples");
//   if (!song) show(song.error().reason);  // "song.mml:2:5: error: ..."
//   auto written = song->writeWavs(options, "/songs/song.wav", Stems::None, progress);
class SongExport {
 public:
  // Compiles the song file as the compile command's compiler does. Samples
  // are looked for beside the song first, then in sampleFolder unless it is
  // empty. Fails with the compiler's diagnostics, GNU style and named by the
  // song's file name, or with why the file cannot be read.
  static Result<SongExport> compile(const std::filesystem::path& song,
                                    const std::filesystem::path& sampleFolder);

  bool loops() const { return length_.loop.has_value(); }

  // Renders the mix into mixFile and, with stems, each channel beside it,
  // with the song's own length (options.length is replaced). Everything is
  // rendered in memory before the first file is written, so a cancel (the
  // progress callback answering Cancel) or a failure to render leaves every
  // file as it was. Runs on the calling thread, any thread, one call at a time.
  render::RenderResult<render::WrittenWavs> writeWavs(
      render::RenderOptions options, const std::filesystem::path& mixFile, render::Stems stems,
      const render::ProgressCallback& progress) const;

 private:
  SongExport(std::vector<std::uint8_t> nsf, render::SongLength length)
      : nsf_(std::move(nsf)), length_(length) {}

  std::vector<std::uint8_t> nsf_;
  render::SongLength length_;
};

}  // namespace tambrel::playback
