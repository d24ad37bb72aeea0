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
      if (event.kind == TimedEvent::Kind::Note) {
        letters += channelLetter(channel);
        break;
      }
    }
  }
  return letters;
}

Rational songLength(const TimedSong& timed) {
  Rational longest;
  for (const TimedChannel& channel : timed) longest = std::max(longest, channel.end);
  return longest;
}

}  // namespace

std::string CompileResult::formattedDiagnostics() const {
  return formatDiagnostics(diagnostics, sources);
}

CompileResult compileSource(std::string_view bytes, const std::string& fileName,
                            const CompileOptions& options) {
  CompileResult result;
  Diagnostics diagnostics(fileName);
  result.sources.addFile(decodeSource(bytes, fileName, diagnostics));
  Lexer lexer(result.sources, options.sourceDirectory, {options.includeDirectories}, diagnostics);
  const SongModel model = parse(lexer, diagnostics);
  result.timed = timeSong(model, diagnostics);
  const std::map<int, driver::Sample> samples = loadSamples(model, options, diagnostics);
  result.song = buildDriverSong(model, result.timed, samples, diagnostics);
  result.channelsUsed = channelsWithNotes(result.timed);
  result.length = songLength(result.timed);
  if (!diagnostics.hasErrors()) {
    driver::NsfBuild build = driver::buildNsf(result.song);
    if (build.overflowBytes > 0) {
      diagnostics.error({}, "too much data: the " + build.overflowRegion + " are " +
                                std::to_string(build.overflowBytes) + " bytes too large to fit");
    } else {
      const driver::PlayLength length = driver::playLength(result.song);
      result.tracks.push_back({result.song.title, length});
      result.nsf = driver::withPlayLength(std::move(build.image), length);
    }
  }
  result.hasErrors = diagnostics.hasErrors();
  for (Diagnostic& diagnostic : diagnostics.inSourceOrder()) {
    result.diagnostics.push_back(result.sources.resolved(std::move(diagnostic)));
  }
  return result;
}

std::string summaryLine(const std::string& outputName, std::size_t fileBytes,
                        const CompileResult& result) {
  const std::int64_t seconds = (result.length / framesPerSecond(result.song.region)).roundNearest();
  const std::string secondsText = std::to_string(seconds % 60);
  return outputName + ": " + std::to_string(fileBytes) + " bytes, channels " +
         (result.channelsUsed.empty() ? std::string("none") : result.channelsUsed) + ", " +
         std::to_string(seconds / 60) + ":" + (secondsText.size() < 2 ? "0" : "") + secondsText;
}

}  // namespace tambrel::mml
