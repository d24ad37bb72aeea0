#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tambrel/driver/nsfe.hpp"
#include "tambrel/driver/song.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/rational.hpp"
#include "tambrel/mml/sound_converter.hpp"
#include "tambrel/mml/source_map.hpp"
#include "tambrel/mml/timed_song.hpp"

namespace tambrel::mml {

struct CompileOptions {
  std::filesystem::path sourceDirectory;  // included files and samples are looked for here first
  std::vector<std::filesystem::path> includeDirectories;  // then in each of these, in order
  SoundConverter soundConverter;                          // for samples that are not raw .dmc files
  // The song of an album (from 0) whose timing the result keeps in `timed`
  // and `song`; past the last, the first.
  std::size_t mappedSong = 0;
  // Only the messages and the timing are wanted, not the NSF: its data is
  // then not built when a quicker bound of its size shows that it fits, and
  // `nsf` stays empty. The messages are the same as a full compile's.
  bool checkOnly = false;
};

// A song of an album after its first: what the summary says of it.
struct CompiledSong {
  std::string name;
  std::string channelsUsed;
  Rational length;
};

struct CompileResult {
  SourceMap sources;                    // the song's file first, then each file it includes
  std::vector<Diagnostic> diagnostics;  // in source order, at most 50
  bool hasErrors = false;
  std::vector<std::uint8_t> nsf;  // empty when there is an error, or with checkOnly
  // The song that the options' mappedSong names (the first, unless an
  // album's later song is asked for), which the event map describes.
  TimedSong timed;
  driver::Song song;
  std::string channelsUsed;              // "ABCD": the channels that play a note
  Rational length;                       // frames up to the end or the first loop
  std::vector<CompiledSong> otherSongs;  // an album's songs after the first, in order
  // Where each song's `#SONG` stands in the song's file, in order; line 0 for
  // one in an included file, none for a file without songs.
  std::vector<Location> songStarts;
  std::size_t mappedSong = 0;  // the one that `timed` and `song` hold
  // Each song's name and play length, as NSFe and NSF2 list them.
  std::vector<driver::TrackListing> tracks;

  std::string formattedDiagnostics() const;
};

// The song (from 0) that the song file's line (from 1) stands in, of a
// compile's songStarts: the last whose `#SONG` stands at or above it; the
// first above the first `#SONG`, and in a file without songs.
std::size_t songAtLine(std::span<const Location> songStarts, int line);

// The whole way from the text of a source file to an NSF image. The bytes
// are taken, as the result's first source holds them.
CompileResult compileSource(std::string bytes, const std::string& fileName,
                            const CompileOptions& options);

// "song.nsf: 4242 bytes, channels ABCD, 1:05", of a file of fileBytes bytes;
// of an album "album.nsf: 9000 bytes, 2 songs", then a line a song:
// "  1 Night Drive: channels ABCD, 1:05".
std::string summaryLine(const std::string& outputName, std::size_t fileBytes,
                        const CompileResult& result);

}  // namespace tambrel::mml
