// How many times faster than it plays the renderer makes a WAV file: the
// example songs, each rendered whole in memory as the export does, the
// median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/render/renderer.hpp"

namespace {

using namespace tambrel::render;

// An odd count leaves one true middle after sorting: 7 / 2 is index 3, the fourth of seven
// figures.
constexpr int kRuns = 7;
constexpr double kTargetTimesRealTime = 100;

// Gives the song's NSF bytes, or throws with the compiler's diagnostics, so that a song with
// errors is not timed.
std::vector<std::uint8_t> compileExample(const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(TAMBREL_EXAMPLES_DIR) / name;
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  tambrel::mml::CompileOptions options;
  options.sourceDirectory = file.parent_path();
  // The song's own folder is the source directory; the samples folder beside the song is searched
  // as well.
  options.includeDirectories = {file.parent_path() / "samples"};
  options.soundConverter = tambrel::mml::dmcSoundConverter();
  const tambrel::mml::CompileResult result = tambrel::mml::compileSource(text, name, options);
  if (result.hasErrors) throw std::runtime_error(result.formattedDiagnostics());
  return result.nsf;
}

struct Case {
  const char* song;
  const char* what;
  RenderOptions options;
  Part part;
};

// Seconds of sound per second of rendering, the median of kRuns renders.
double timesRealTime(const std::vector<std::uint8_t>& nsf, const Case& c) {
  std::vector<double> figures;
  for (int run = 0; run < kRuns; ++run) {
    // The clock runs around renderWav alone. The song was compiled by the caller, and the check
    // for failure comes after the elapsed time is taken.
    const auto start = std::chrono::steady_clock::now();
    const RenderResult<RenderedWav> wav = renderWav(nsf, c.options, c.part);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!wav) throw std::runtime_error(wav.error().reason);
    // A figure above 1 is faster than playing: 150 seconds of sound rendered in 0.5 seconds gives
    // 300.
    figures.push_back(wav->seconds / elapsed);
  }
  std::sort(figures.begin(), figures.end());
  // The middle figure is hardly moved by one run that the rest of the system slowed down.
  return figures[figures.size() / 2];
}

RenderOptions options(SampleRate rate, SampleDepth depth) {
  RenderOptions chosen;
  chosen.sampleRate = rate;
  chosen.depth = depth;
  // libgme's default length: the example songs' own do not matter for the speed.
  return chosen;
}

}  // namespace

int main() {
  const Case cases[] = {
      {"long-road.mml", "mix, 44100 Hz 16-bit", options(SampleRate::Hz44100, SampleDepth::Bits16),
       Part::Mix},
      {"long-road.mml", "mix, 48000 Hz 24-bit", options(SampleRate::Hz48000, SampleDepth::Bits24),
       Part::Mix},
      {"long-road.mml", "pulse 1 alone", options(SampleRate::Hz44100, SampleDepth::Bits16),
       Part::Pulse1},
      {"drum-machine.mml", "mix, 44100 Hz 16-bit",
       options(SampleRate::Hz44100, SampleDepth::Bits16), Part::Mix},
  };
  // One case below the target turns this false for good, but the loop goes on, so the figures of
  // the later cases are still printed.
  bool met = true;
  std::printf("rendering 2.5 minutes and a 3 s fade, median of %d runs\n", kRuns);
  for (const Case& c : cases) {
    // The song is compiled again for each case, even when the case before used the same one; this
    // costs time but does not enter the figure.
    const double figure = timesRealTime(compileExample(c.song), c);
    std::printf("  %-18s %-22s %8.0f x real time\n", c.song, c.what, figure);
    met = met && figure >= kTargetTimesRealTime;
  }
  std::printf("target: at least %.0f x real time: %s\n", kTargetTimesRealTime,
              met ? "targets met" : "targets MISSED");
  // The exit status carries the verdict, so a script can tell a missed target without reading the
  // text.
  return met ? 0 : 1;
}
