#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/event_map.hpp"
#include "tambrel/render/render_options.hpp"

namespace tambrel::playback {

// A place in the song's source text: line and column from 1, the column
// and the length in characters.
struct SourceSpan {
  int line = 1;
  int column = 1;
  int characters = 1;
  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

// Where each note of a compiled song stands in its source and when it
// plays: the song's time at a place in the text, and the notes sounding at
// a time. Times are song times, as the player reports them.
class SongMap {
 public:
  // The map of the song in the source file, compiled here as the bundled
  // compiler compiles it, samples looked for beside it and then in
  // sampleFolder; none when the song does not compile. Of an album, the map
  // of the song that the file's line `line` stands in (the first above its
  // first `#SONG`).
  static std::optional<SongMap> ofSourceFile(const QString& sourcePath, const QString& sampleFolder,
                                             int line = 0);
  // The map of a song that compiled without errors.
  static SongMap ofCompiled(const mml::CompileResult& result);
  // How the compile of the source at sourcePath finds its samples: beside
  // it, then in sampleFolder when there is one; converted as mmlc converts.
  static mml::CompileOptions compileOptions(const std::filesystem::path& sourcePath,
                                            const QString& sampleFolder);

  // The time of the first note or rest at or after the place, on any channel
  // (a place that stands for several times, inside a repeat, answers the
  // first); none after the last one.
  std::optional<std::chrono::milliseconds> timeAt(int line, int column) const;

  // The place of the note each channel is playing at `time`, without rests:
  // a channel that rests or has ended has none.
  std::vector<SourceSpan> notesAt(std::chrono::milliseconds time) const;

  // The song's number in its NSF, from 0: an album's songs after the first
  // are 1 on.
  int track() const { return track_; }

  // How long the song lasts: up to its end, or through its first loop.
  std::chrono::milliseconds length() const;
  // Whether the song plays on after its length, looping.
  bool loops() const { return length_.loop.has_value(); }
  // The song's end, for a song that does not loop.
  std::optional<std::chrono::milliseconds> end() const;
  // The time that so many of the song's frames last.
  std::chrono::milliseconds timeOf(double frames) const;

 private:
  SongMap(mml::EventMap map, render::SongLength length, double framePeriodSeconds, int track);
  std::int64_t frameOf(std::chrono::milliseconds time) const;
  const mml::MappedEvent* eventAt(std::size_t channel, std::int64_t frame) const;

  mml::EventMap map_;
  render::SongLength length_;
  double framePeriod_;
  int track_;
  // Each channel's events, in time order, as indices into map_.events.
  std::array<std::vector<std::size_t>, mml::kChannelCount> channelEvents_;
};

}  // namespace tambrel::playback
