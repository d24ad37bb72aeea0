#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tambrel/common/result.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/render/render_options.hpp"
#include "tambrel/render/renderer.hpp"

namespace tambrel::playback {

// A saved song file compiled in this process, ready to be written as WAV
// files: its one song, or each song of an album. What an export asks the
// person depends on it: a loop count only when a song loops, which song only
// of an album.
//
//   auto songs = SongExport::compile("/songs/album.mml", "/songs/samples");
//   if (!songs) show(songs.error().reason);  // "album.mml:2:5: error: ..."
//   options.track = songs->songAtLine(cursorLine);
//   auto written = songs->writeWavs(options, "/songs/album.wav", Stems::None, progress);
class SongExport {
 public:
  // Compiles the song file as the compile command's compiler does. Samples
  // are looked for beside the song first, then in sampleFolder unless it is
  // empty. Fails with the compiler's diagnostics, GNU style and named by the
  // song's file name, or with why the file cannot be read.
  static Result<SongExport> compile(const std::filesystem::path& song,
                                    const std::filesystem::path& sampleFolder);

  // An album's songs; 1 for a file without `#SONG`.
  std::size_t songCount() const { return songs_.size(); }
  // The song's name, as its `#SONG` gives it.
  const std::string& name(std::size_t song) const { return songs_.at(song).name; }
  // Whether the song loops.
  bool loops(std::size_t song) const { return songs_.at(song).length.loop.has_value(); }
  // The song (from 0) that the file's line (from 1) stands in, as Play plays it.
  std::size_t songAtLine(int line) const;

  // The name a song's WAV file is proposed: "song.wav" of "song.mml" alone;
  // of an album "album 2 Second Wind.wav", numbered as players count, to as
  // many digits as the last song's number, the name made safe for any folder.
  std::string wavName(std::size_t song) const;

  // Renders the mix of the song that options.track names (one of its songs)
  // into mixFile and, with stems, each channel beside it, with that song's
  // own length (options.length is replaced), an album's song titled by its
  // name and its album by the file's title. Everything is rendered in
  // memory before the first file is written, so a cancel (the progress
  // callback answering Cancel) or a failure to render leaves every file as it
  // was. Runs on the calling thread, any thread, one call at a time.
  render::RenderResult<render::WrittenWavs> writeWavs(
      render::RenderOptions options, const std::filesystem::path& mixFile, render::Stems stems,
      const render::ProgressCallback& progress) const;

 private:
  struct Song {
    std::string name;
    render::SongLength length;
  };
  SongExport(std::string stem, std::vector<std::uint8_t> nsf, std::vector<Song> songs,
             std::vector<mml::Location> songStarts)
      : stem_(std::move(stem)),
        nsf_(std::move(nsf)),
        songs_(std::move(songs)),
        songStarts_(std::move(songStarts)) {}

  std::string stem_;  // the song file's name without its extension
  std::vector<std::uint8_t> nsf_;
  std::vector<Song> songs_;
  std::vector<mml::Location> songStarts_;  // the compile's
};

}  // namespace tambrel::playback
