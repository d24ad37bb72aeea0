#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "playback/SongMap.hpp"
#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::livecheck {

// How long a part of the song lasts: up to its end, or up to its loop's
// start and then one pass of the loop.
struct Duration {
  std::chrono::milliseconds intro{0};
  std::optional<std::chrono::milliseconds> loop;
  friend bool operator==(const Duration&, const Duration&) = default;
};

// One channel that plays, and how long it lasts.
struct ChannelDuration {
  char channel = 'A';
  Duration duration;
};

// The song's shape, in the compiler's timing.
struct SongShape {
  Duration song;
  std::vector<ChannelDuration> channels;  // those with any event, A to E
};

// What the compiler makes of a text, without writing anything.
struct CheckedSong {
  std::vector<mml::Diagnostic> diagnostics;  // in source order, at most 50
  // None when the text has errors.
  std::optional<playback::SongMap> map;
  std::optional<SongShape> shape;

  int errorCount() const;
  int warningCount() const;
};

// Compiles text (UTF-8, or Shift JIS as the compiler reads it) as the
// source file at sourcePath would compile, its samples looked for beside it
// and then in sampleFolder; the text is let go once the compile has its
// own copy, so that a long song is not held twice. Touches no file but the
// samples it reads; may run on any thread.
CheckedSong checkSong(QByteArray text, const QString& sourcePath, const QString& sampleFolder);

}  // namespace tambrel::livecheck
