#include "livecheck/SongCheck.hpp"

#include <QFile>
#include <algorithm>
#include <filesystem>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/song_length.hpp"

namespace tambrel::livecheck {
namespace {

Duration durationOf(const render::SongLength& length, const playback::SongMap& map) {
  Duration duration{map.timeOf(length.intro.count()), std::nullopt};
  if (length.loop) duration.loop = map.timeOf(length.loop->count());
  return duration;
}

SongShape shapeOf(const mml::CompileResult& result, const playback::SongMap& map) {
  SongShape shape{durationOf(mml::songLength(result.song), map), {}};
  for (std::size_t index = 0; index < result.song.tracks.size(); ++index) {
    const driver::Track& track = result.song.tracks[index];
    // Skipping a track does not shift the letters after it: with only tracks 0 and 2 filled, the
    // channels are A and C.
    if (track.events.empty()) continue;
    const render::ChannelSpan span = mml::channelSpan(track);
    // A span of one element measures this channel alone.
    shape.channels.push_back(
        {static_cast<char>('A' + index), durationOf(render::songLengthOf({&span, 1}), map)});
  }
  return shape;
}

}  // namespace

int CheckedSong::errorCount() const {
  return static_cast<int>(std::count_if(diagnostics.begin(), diagnostics.end(), [](const auto& d) {
    return d.severity == mml::Severity::Error;
  }));
}

int CheckedSong::warningCount() const {
  // Whatever is not an error counts as a warning: 5 diagnostics with 2 errors give 3.
  return static_cast<int>(diagnostics.size()) - errorCount();
}

CheckedSong checkSong(QByteArray text, const QString& sourcePath, const QString& sampleFolder) {
  const std::filesystem::path source(QFile::encodeName(sourcePath).toStdString());
  mml::CompileOptions options = playback::SongMap::compileOptions(source, sampleFolder);
  // The check shows the messages, the song's shape and the map of its notes:
  // no NSF, whose making would take most of a long song's compile.
  options.checkOnly = true;
  // Copied here, on the check's thread; the compile then holds the one copy.
  std::string bytes = text.toStdString();
  text = QByteArray();
  const mml::CompileResult result = mml::compileSource(std::move(bytes), source.string(), options);
  CheckedSong checked;
  checked.diagnostics = result.diagnostics;
  if (!result.hasErrors) {
    checked.map = playback::SongMap::ofCompiled(result);
    checked.shape = shapeOf(result, *checked.map);
  }
  return checked;
}

}  // namespace tambrel::livecheck
