#include "tambrel/mml/compiler.hpp"

#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/driver/play_length.hpp"
#include "tambrel/mml/diagnostic_formatter.hpp"
#include "tambrel/mml/driver_song_builder.hpp"
#include "tambrel/mml/lexer.hpp"
#include "tambrel/mml/parser.hpp"
#include "tambrel/mml/sample_loader.hpp"
#include "tambrel/mml/timing.hpp"

namespace tambrel::mml {
namespace {

std::string channelsWithNotes(const TimedSong& timed) {
  std::string letters;
  for (Channel channel : kAllChannels) {
    for (const TimedEvent& event : timed[static_cast<std::size_t>(channel)].events) {
      // A channel with nothing but rests is not listed, and stopping at the first note adds its
      // letter once.
      if (event.kind == TimedEvent::Kind::Note) {
        letters += channelLetter(channel);
        break;
      }
    }
  }
  return letters;
}

// The latest end among the channels, in frames; zero when they are all empty.
Rational songLength(const TimedSong& timed) {
  Rational longest;
  for (const TimedChannel& channel : timed) longest = std::max(longest, channel.end);
  return longest;
}

}  // namespace

std::string CompileResult::formattedDiagnostics() const {
  return formatDiagnostics(diagnostics, sources);
}

std::size_t songAtLine(std::span<const Location> songStarts, int line) {
  std::size_t song = 0;
  // A `#SONG` in an included file stands at line 0: no line of the song's file is in it.
  for (std::size_t index = 1; index < songStarts.size(); ++index) {
    const int start = songStarts[index].line;
    if (start > 0 && start <= line) song = index;
  }
  return song;
}

CompileResult compileSource(std::string bytes, const std::string& fileName,
                            const CompileOptions& options) {
  CompileResult result;
  Diagnostics diagnostics(fileName);
  result.sources.addFile(decodeSource(std::move(bytes), fileName, diagnostics));
  Lexer lexer(result.sources, options.sourceDirectory, {options.includeDirectories}, diagnostics);
  std::vector<SongModel> models = parse(lexer, diagnostics);
  // The last song's model knows every sample; every song holds them all, as
  // an album's songs share the banks they are stored in.
  const std::map<int, driver::Sample> samples = loadSamples(models.back(), options, diagnostics);
  std::vector<driver::Song> songs;
  std::size_t songsLetGo = 0;  // those before it are empty, unless mapped
  result.mappedSong = options.mappedSong < models.size() ? options.mappedSong : 0;
  for (SongModel& model : models) {
    TimedSong timed = timeSong(model, diagnostics);
    // The timed events hold all that the commands said; a long song's
    // commands would otherwise be held beside its driver song.
    model.channels = {};
    driver::Song song = buildDriverSong(model, timed, samples, diagnostics);
    const std::string name = model.name.location.line > 0 ? model.name.text : model.title.text;
    if (model.name.location.line > 0) {
      const SourceMap::Place place = result.sources.place(model.name.location);
      result.songStarts.push_back(place.file == 0 ? place.location : Location{});
    }
    if (songs.empty()) {
      result.channelsUsed = channelsWithNotes(timed);
      result.length = songLength(timed);
    } else {
      result.otherSongs.push_back({name, channelsWithNotes(timed), songLength(timed)});
    }
    if (songs.size() == result.mappedSong) result.timed = std::move(timed);
    result.tracks.push_back({name, driver::playLength(song)});
    songs.push_back(std::move(song));
    model = SongModel();
    // With an error no NSF is built: of a long album with mistakes only the
    // mapped song is still wanted, and the rest would be held to the end.
    if (diagnostics.hasErrors()) {
      for (; songsLetGo < songs.size(); ++songsLetGo) {
        if (songsLetGo != result.mappedSong) songs[songsLetGo] = driver::Song();
      }
    }
  }
  // Whether the data fits is the one message that building the NSF gives.
  if (!diagnostics.hasErrors() && !(options.checkOnly && driver::surelyFits(songs))) {
    driver::NsfBuild build = driver::buildNsf(songs);
    if (build.overflowBytes > 0) {
      std::string largest;
      if (build.overflowRegion == "songs") {
        const std::string& name = result.tracks.at(build.largestSong).name;
        largest = "; the largest is song " + std::to_string(build.largestSong + 1) +
                  (name.empty() ? "" : " '" + name + "'") + ", " +
                  std::to_string(build.largestSongBytes) + " bytes";
      }
      diagnostics.error({}, "too much data: the " + build.overflowRegion + " are " +
                                std::to_string(build.overflowBytes) + " bytes too large to fit" +
                                largest);
    } else if (!options.checkOnly) {
      result.nsf = driver::withPlayLength(std::move(build.image), result.tracks);
    }
  }
  result.song = std::move(songs.at(result.mappedSong));
  result.hasErrors = diagnostics.hasErrors();
  for (Diagnostic& diagnostic : diagnostics.inSourceOrder()) {
    result.diagnostics.push_back(result.sources.resolved(std::move(diagnostic)));
  }
  return result;
}

namespace {

// "channels ABCD, 1:05"
std::string channelsAndLength(const std::string& channelsUsed, const Rational& length,
                              driver::Region region) {
  const std::int64_t seconds = (length / framesPerSecond(region)).roundNearest();
  const std::string secondsText = std::to_string(seconds % 60);
  return "channels " + (channelsUsed.empty() ? std::string("none") : channelsUsed) + ", " +
         std::to_string(seconds / 60) + ":" + (secondsText.size() < 2 ? "0" : "") + secondsText;
}

}  // namespace

std::string summaryLine(const std::string& outputName, std::size_t fileBytes,
                        const CompileResult& result) {
  const driver::Region region = result.song.region;
  std::string line = outputName + ": " + std::to_string(fileBytes) + " bytes, ";
  if (result.otherSongs.empty()) {
    return line + channelsAndLength(result.channelsUsed, result.length, region);
  }
  line += std::to_string(result.otherSongs.size() + 1) + " songs";
  const auto song = [&](std::size_t number, const std::string& name, const std::string& channels,
                        const Rational& length) {
    line += "\n  " + std::to_string(number) + " " + (name.empty() ? "(no name)" : name) + ": " +
            channelsAndLength(channels, length, region);
  };
  song(1, result.tracks.front().name, result.channelsUsed, result.length);
  for (std::size_t index = 0; index < result.otherSongs.size(); ++index) {
    const CompiledSong& other = result.otherSongs[index];
    song(index + 2, other.name, other.channelsUsed, other.length);
  }
  return line;
}

}  // namespace tambrel::mml
