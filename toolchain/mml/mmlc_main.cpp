// mmlc: compiles one MML song, or an album of songs, into an NSF file.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tambrel/common/atomic_write.hpp"
#include "tambrel/common/bundle_layout.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/event_map_json.hpp"
#include "tambrel/mml/song_length.hpp"
#include "tambrel/mml/sound_module_loader.hpp"
#include "tambrel/render/render_module_loader.hpp"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitSongErrors = 1;
// Covers more than a bad command line: main also returns it when the song cannot be read, the
// rendering fails or an output cannot be written. 1 is kept for songs that were read but have
// errors.
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: mmlc [-I DIR]... [-o FILE] [--] SONG.mml\n"
    "       mmlc [-I DIR]... --check [--] SONG.mml\n"
    "       mmlc [-I DIR]... [-o FILE] --wav FILE [--rate HZ] [--bits N] [--loops N] [--stems]\n"
    "            [--] SONG.mml\n"
    "Compiles an MML song into an NSF file, NAME.nsf beside the song unless -o names another.\n"
    "  -I DIR     look for included and sample files in DIR too, after the song's own folder\n"
    "  -o FILE    write the NSF file to FILE\n"
    "  --check    only report the song's problems; write no file\n"
    "  --map      also write the event map, JSON, as NAME.map.json beside the NSF file\n"
    "  --map=FILE write the event map to FILE\n"
    "  --song N   map or render the album's song N, from 1, rather than its first\n"
    "             (also --song=N)\n"
    "  --wav FILE render the song into the WAV file FILE instead of an NSF (with -o, both)\n"
    "  --rate HZ  the WAV's sample rate: 44100 (the default) or 48000\n"
    "  --bits N   its samples' depth: 16 (the default) or 24\n"
    "  --loops N  passes through a looping song's loop before its 3 s fade-out (default 2)\n"
    "  --stems    each channel alone beside it too: FILE-pulse1.wav, -pulse2, -triangle,\n"
    "             -noise and -dpcm\n"
    "  --help     show this help\n"
    "  --version  show the version\n";

struct Arguments {
  std::vector<std::filesystem::path> includeDirectories;
  std::optional<std::filesystem::path> output;
  bool writeMap = false;
  std::optional<std::filesystem::path> mapOutput;
  std::optional<std::size_t> song;  // from 0
  std::optional<std::filesystem::path> source;
  std::optional<std::filesystem::path> wav;
  tambrel::render::RenderOptions render;
  tambrel::render::Stems stems = tambrel::render::Stems::None;
  // The values in `render` cannot show whether they were given or are the defaults, so this
  // records it, letting main refuse such options without `--wav`.
  bool renderOptionGiven = false;
  bool checkOnly = false;
};

// Plain stdio rather than iostreams: their set-up at start would cost a
// good part of what compiling a small song does.
void print(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

// Returns the exit status so that main can report and leave in one statement.
int usageError(const std::string& message) {
  print(stderr, "mmlc: " + message + "\n" + kUsage);
  return kExitUsage;
}

// unique_ptr does not call its deleter on null, so a failed fopen leads to no fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// An empty file gives an empty string, not nullopt; nullopt means that opening or reading failed,
// and `error` then holds the system's reason.
std::optional<std::string> readFile(const std::filesystem::path& file, std::string& error) {
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, count);
  // fread returns 0 both at the end and on failure, and ferror tells them apart. A directory, for
  // one, can be opened for reading on Linux but fails here.
  if (std::ferror(in.get())) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// mmlc runs from its place in the bundle, and its modules sit in the same bundle.
std::filesystem::path bundlePath(std::string_view place) {
  std::error_code error;
  // The link leads to the executable itself, even when mmlc was started through PATH or a symbolic
  // link.
  std::filesystem::path bundle = std::filesystem::read_symlink("/proc/self/exe", error);
  // One step up for each component of kMmlc, the program's own place in the bundle: were that
  // `bin/mmlc`, two steps would lead from the executable to the bundle's root. A change of kMmlc's
  // depth thus needs no change here.
  for ([[maybe_unused]] const auto& step : std::filesystem::path(tambrel::bundle::kMmlc)) {
    bundle = bundle.parent_path();
  }
  return bundle / place;
}

// The rendering options' values, or why the argument is not one.
std::optional<std::string> readRenderOption(const std::string& option, const std::string& value,
                                            tambrel::render::RenderOptions& render) {
  int number = 0;
  // from_chars stops at the first character that is no digit, so `end` must be checked as well:
  // `16x` reads as 16 but is not whole. Empty text and numbers too large for an int set `error`.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  const bool whole = error == std::errc() && end == value.data() + value.size();
  if (option == "--rate") {
    if (!whole || (number != 44100 && number != 48000)) return "'--rate' is 44100 or 48000";
    // The enumerators' values are the rates in Hz, as the depths' are the bits; wavSummaryLine
    // casts them back to print them.
    render.sampleRate = static_cast<tambrel::render::SampleRate>(number);
  } else if (option == "--bits") {
    if (!whole || (number != 16 && number != 24)) return "'--bits' is 16 or 24";
    render.depth = static_cast<tambrel::render::SampleDepth>(number);
  } else {
    // Reached for `--loops`, as main passes no other option beyond the two above.
    if (!whole || number < 1 || number > 99) return "'--loops' is a whole number from 1 to 99";
    render.loopCount = number;
  }
  return std::nullopt;
}

// A song's number as players count, from 1, or none when the text is not one.
std::optional<std::size_t> songNumber(const std::string& value) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 1) return std::nullopt;
  return number;
}

// "song.wav: 2646044 bytes, 44100 Hz, 16-bit, 0:30", as the NSF's summary.
std::string wavSummaryLine(const std::filesystem::path& file,
                           const tambrel::render::RenderOptions& render,
                           const tambrel::render::ModuleRender& rendered) {
  // Rounded before it is split into minutes and seconds, so 59.7 s becomes 60 and prints as 1:00,
  // not 0:60.
  const auto seconds = static_cast<long long>(std::lround(rendered.seconds));
  const std::string secondsText = std::to_string(seconds % 60);
  // `files` counts the mix too, hence the one taken off for the stems: six files print as `and 5
  // stems`.
  return file.filename().string() + ": " + std::to_string(rendered.mixBytes) + " bytes, " +
         std::to_string(static_cast<int>(render.sampleRate)) + " Hz, " +
         std::to_string(static_cast<int>(render.depth)) + "-bit, " + std::to_string(seconds / 60) +
         ":" + (secondsText.size() < 2 ? "0" : "") + secondsText +
         (rendered.files > 1 ? ", and " + std::to_string(rendered.files - 1) + " stems" : "");
}

// `songs/a.mml` gives `songs/a.nsf`. Any other extension is kept and added to: `a.txt` gives
// `a.txt.nsf`. The comparison is case-sensitive.
std::filesystem::path defaultOutput(const std::filesystem::path& source) {
  std::filesystem::path output = source;
  if (output.extension() == ".mml") return output.replace_extension(".nsf");
  return output += ".nsf";
}

// `a.nsf` gives `a.map.json`, while a name from `-o` with another extension keeps it: `a.bin`
// gives `a.bin.map.json`.
std::filesystem::path defaultMapOutput(const std::filesystem::path& nsf) {
  std::filesystem::path output = nsf;
  if (output.extension() == ".nsf") output.replace_extension();
  return output += ".map.json";
}

// Unsynced like the NSF, which it describes and is made again with.
bool writeEventMap(const tambrel::mml::CompileResult& result, const std::filesystem::path& output) {
  // Kept in a variable because the span passed below points into its bytes.
  const std::string map = tambrel::mml::eventMapJson(tambrel::mml::eventMap(result));
  const tambrel::Result<void> written = tambrel::writeFileAtomically(
      output.string(), std::as_bytes(std::span(map)), tambrel::Durability::Unsynced);
  if (!written) {
    print(stderr, "mmlc: cannot write " + output.string() + ": " + written.error().reason + "\n");
  }
  return static_cast<bool>(written);
}

// Takes the heap that compiling `sourceBytes` of MML needs from the system
// in one piece, its pages populated at once: faulting them in one at a time
// costs more than a small song's compile where page faults are dear, as in
// virtual machines. A compile uses about this much or more, and freed blocks
// stay in the heap (see main), so the peak hardly grows.
void populateHeap(std::size_t sourceBytes) {
  constexpr std::size_t kFixedPart = 1024 * 1024;  // a small song's model, tracks and NSF
  constexpr std::size_t kPerSourceByte = 8;
  constexpr std::size_t kMost = 64 * 1024 * 1024;
  const std::size_t bytes = std::min(kMost, kFixedPart + kPerSourceByte * sourceBytes);
  void* const block = std::malloc(bytes);
  if (block == nullptr) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
  // Kernels older than 5.14 refuse the advice; the pages then come as they are used.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace

int main(int argc, char** argv) {
  // Each stage frees what the one before it built; with every block taken
  // from the heap, the next stage reuses that memory instead of asking the
  // system for fresh pages, which costs more than a small song's compile.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  Arguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      if (arguments.source) return usageError("one song at a time");
      arguments.source = argument;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      print(stdout, kUsage);
      return kExitSuccess;
    } else if (argument == "--version") {
      print(stdout, std::string("mmlc ") + TAMBREL_VERSION + "\n");
      return kExitSuccess;
    } else if (argument == "--stems") {
      arguments.stems = tambrel::render::Stems::EachChannel;
      arguments.renderOptionGiven = true;
    } else if (argument == "--wav") {
      if (i + 1 >= argc) return usageError("'--wav' needs a value");
      arguments.wav = argv[++i];
    } else if (argument == "--rate" || argument == "--bits" || argument == "--loops") {
      if (i + 1 >= argc) return usageError("'" + argument + "' needs a value");
      if (const auto wrong = readRenderOption(argument, argv[++i], arguments.render)) {
        return usageError(*wrong);
      }
      arguments.renderOptionGiven = true;
    } else if (argument == "-I" || argument == "-o") {
      if (i + 1 >= argc) return usageError("'" + argument + "' needs a value");
      const std::filesystem::path value = argv[++i];
      if (argument == "-I") {
        arguments.includeDirectories.push_back(value);
      } else {
        arguments.output = value;
      }
    } else if (argument == "--check") {
      arguments.checkOnly = true;
    } else if (argument == "--map") {
      arguments.writeMap = true;
    } else if (argument.starts_with("--map=") && argument.size() > 6) {
      arguments.writeMap = true;
      arguments.mapOutput = argument.substr(6);
    } else if (argument == "--song" || argument.starts_with("--song=")) {
      if (argument == "--song" && i + 1 >= argc) return usageError("'--song' needs a value");
      const std::optional<std::size_t> number =
          songNumber(argument == "--song" ? argv[++i] : argument.substr(7));
      if (!number) return usageError("'--song' is a song's number, from 1");
      arguments.song = *number - 1;
    } else if (argument.starts_with("-I") && argument.size() > 2) {
      arguments.includeDirectories.emplace_back(argument.substr(2));
    } else {
      return usageError("unknown option '" + argument + "'");
    }
  }
  if (!arguments.source) return usageError("no song given");
  if (arguments.renderOptionGiven && !arguments.wav) {
    return usageError("'--rate', '--bits', '--loops' and '--stems' go with '--wav'");
  }

  if (arguments.song && !arguments.writeMap && !arguments.wav) {
    return usageError("'--song' goes with '--map' or '--wav': the NSF holds every song");
  }

  if (arguments.checkOnly && (arguments.output || arguments.writeMap || arguments.wav)) {
    return usageError("'--check' writes no file: it goes without '-o', '--map' and '--wav'");
  }

  const std::filesystem::path& source = *arguments.source;
  std::string readError;
  std::optional<std::string> bytes = readFile(source, readError);
  if (!bytes) {
    print(stderr, "mmlc: " + source.string() + ": " + readError + "\n");
    return kExitUsage;
  }
  populateHeap(bytes->size());

  tambrel::mml::CompileOptions options;
  options.sourceDirectory = source.parent_path().empty() ? "." : source.parent_path();
  options.includeDirectories = arguments.includeDirectories;
  options.soundConverter =
      tambrel::mml::soundModuleConverter(bundlePath(tambrel::bundle::kSoundModule));
  options.mappedSong = arguments.song.value_or(0);
  options.checkOnly = arguments.checkOnly;
  const tambrel::mml::CompileResult result =
      tambrel::mml::compileSource(std::move(*bytes), source.string(), options);
  print(stderr, result.formattedDiagnostics());
  if (result.hasErrors) return kExitSongErrors;
  if (arguments.checkOnly) return kExitSuccess;
  if (options.mappedSong >= result.tracks.size()) {
    const std::size_t songs = result.tracks.size();
    print(stderr, "mmlc: " + source.string() + ": there is no song " +
                      std::to_string(options.mappedSong + 1) + "; the file has " +
                      std::to_string(songs) + (songs == 1 ? " song\n" : " songs\n"));
    return kExitUsage;
  }

  if (arguments.wav) {
    arguments.render.length = tambrel::mml::songLength(result.song);
    arguments.render.track = static_cast<int>(result.mappedSong);
    if (result.tracks.size() > 1)
      arguments.render.trackName = result.tracks[result.mappedSong].name;
    const tambrel::Result<tambrel::render::ModuleRender> rendered =
        tambrel::render::renderThroughModule(bundlePath(tambrel::bundle::kRenderModule), result.nsf,
                                             arguments.render, *arguments.wav, arguments.stems);
    if (!rendered) {
      print(stderr, "mmlc: " + rendered.error().reason + "\n");
      return kExitUsage;
    }
    print(stdout, wavSummaryLine(*arguments.wav, arguments.render, *rendered) + "\n");
  }

  const std::filesystem::path output = arguments.output.value_or(defaultOutput(source));
  // With --wav alone no NSF is written, but a map asked for still is.
  if (arguments.wav && !arguments.output) {
    const bool mapped =
        !arguments.writeMap ||
        writeEventMap(result, arguments.mapOutput.value_or(defaultMapOutput(output)));
    return mapped ? kExitSuccess : kExitUsage;
  }
  // A name ending in .nsfe asks for the NSFe form, whose lengths and names
  // libgme reads; any other gets the NSF that every player reads.
  const std::vector<std::uint8_t> file = output.extension() == ".nsfe"
                                             ? tambrel::driver::nsfeFile(result.nsf, result.tracks)
                                             : result.nsf;
  // Not synced: waiting for the disk would add a sixth to a typical compile,
  // and the NSF is made again from the song (bench/mml/README.md).
  if (const tambrel::Result<void> written = tambrel::writeFileAtomically(
          output.string(), std::as_bytes(std::span(file)), tambrel::Durability::Unsynced);
      !written) {
    print(stderr, "mmlc: cannot write " + output.string() + ": " + written.error().reason + "\n");
    return kExitUsage;
  }
  if (arguments.writeMap &&
      !writeEventMap(result, arguments.mapOutput.value_or(defaultMapOutput(output)))) {
    return kExitUsage;
  }
  print(stdout, tambrel::mml::summaryLine(output.filename().string(), file.size(), result) + "\n");
  return kExitSuccess;
}
