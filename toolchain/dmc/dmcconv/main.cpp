// dmcconv: converts sound files into DMC samples (.dmc) for the NES.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tambrel/common/atomic_write.hpp"
#include "tambrel/dmc/converter.hpp"
#include "tambrel/dmc/seconds_text.hpp"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: dmcconv [-r RATE] [-o FILE] SOUND...\n"
    "Converts each sound file (WAV, AIFF, FLAC, Ogg...) into a DMC sample for the\n"
    "NES, written as NAME.dmc beside it.\n"
    "\n"
    "  -r RATE   DMC rate index, 0 (4181.7 Hz) to 15 (33143.9 Hz); default 15\n"
    "  -o FILE   where to write the sample; only with a single SOUND\n"
    "  --help    show this help and exit\n"
    "  --        end of options: every later argument is a SOUND\n"
    "\n"
    "Samples are cut at 4081 bytes, the longest the NES plays, with a warning.\n"
    "Exit status: 0 when every file converted, 1 when any failed, 2 on bad usage.\n";

// One rate and at most one output serve the whole run, so an -r after a sound still applies to
// that sound.
struct Options {
  int rate = tambrel::dmc::kDefaultRate;
  std::optional<std::filesystem::path> output;
  std::vector<std::filesystem::path> sounds;
};

// Returns the exit status so that main can print the message and leave in one statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "dmcconv: %s\nTry 'dmcconv --help' for more information.\n",
               message.c_str());
  return kExitUsage;
}

// Takes plain decimal digits only, so a sign, space or hex prefix is refused. "07" gives 7; "16"
// parses but fails the range check.
std::optional<int> parseRate(std::string_view text) {
  // Two digits keep the value at 99 or less, so the sum below cannot overflow; "007" is refused
  // too.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int rate = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    rate = rate * 10 + (digit - '0');
  }
  if (!tambrel::dmc::isValidRate(rate)) return std::nullopt;
  return rate;
}

// Converts one file and says how it went; true when it was written.
bool convertOne(const std::filesystem::path& sound, const std::filesystem::path& output, int rate) {
  // The files themselves, links followed, however their paths are written.
  std::error_code notThere;
  // The text comparison also catches equal paths when nothing exists there. When equivalent fails,
  // for example because the output is not there yet, it returns false through notThere instead of
  // throwing, and the conversion goes on. A sound already named kick.dmc is refused here, as its
  // default output is itself.
  if (output.lexically_normal() == sound.lexically_normal() ||
      std::filesystem::equivalent(output, sound, notThere)) {
    std::fprintf(stderr, "dmcconv: %s: the sample would overwrite the sound file\n", sound.c_str());
    return false;
  }
  const auto result = tambrel::dmc::convertSoundFile(sound, rate);
  if (!result) {
    std::fprintf(stderr, "dmcconv: %s\n", result.error.c_str());
    return false;
  }
  const auto& sample = *result.sample;
  // Synced: beside a conversion's tens of milliseconds the wait for the disk
  // does not show (bench/mml/README.md).
  if (const tambrel::Result<void> written = tambrel::writeFileAtomically(
          output.string(), std::as_bytes(std::span(sample.bytes)), tambrel::Durability::Synced);
      !written) {
    std::fprintf(stderr, "dmcconv: %s: %s\n", output.c_str(), written.error().reason.c_str());
    return false;
  }
  // A cut sample still counts as converted: the warning goes to stderr and the result stays true.
  if (!sample.warning.empty()) {
    std::fprintf(stderr, "dmcconv: %s: warning: %s\n", sound.c_str(), sample.warning.c_str());
  }
  std::printf("%s -> %s: rate %d (%.1f Hz), %zu bytes, %s\n", sound.c_str(), output.c_str(), rate,
              tambrel::dmc::rateHz(rate), sample.bytes.size(),
              tambrel::dmc::secondsText(sample.seconds).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An empty argument or a lone "-" is shorter than two characters and is taken as a sound path.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.sounds.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Passing data() as a C string works only because kUsage views a whole literal, which ends
      // in a null.
      std::fputs(kUsage.data(), stdout);
      return EXIT_SUCCESS;
    } else if (argument.starts_with("-r")) {
      // Accepts both "-r7" and "-r 7". Anything attached counts as the value, so "-rate" is
      // refused as the rate "ate".
      std::string_view value = argument.substr(2);
      if (value.empty()) {
        // The increment consumes the next argument as the value, even one that starts with a dash.
        if (++i == argc) return usageError("-r needs a rate index (0 to 15)");
        value = argv[i];
      }
      const auto rate = parseRate(value);
      if (!rate) return usageError("'" + std::string(value) + "' is not a rate index (0 to 15)");
      options.rate = *rate;
    } else if (argument.starts_with("-o")) {
      std::string_view value = argument.substr(2);
      if (value.empty()) {
        if (++i == argc) return usageError("-o needs a file name");
        value = argv[i];
      }
      // Catches an explicit empty argument, which the check for a missing one lets through.
      if (value.empty()) return usageError("-o needs a file name");
      options.output = std::filesystem::path(value);
    } else {
      return usageError("unknown option '" + std::string(argument) + "'");
    }
  }
  // All arguments are parsed before the first conversion, so a usage error leaves no files
  // written.
  if (options.sounds.empty()) return usageError("no sound file given");
  if (options.output && options.sounds.size() > 1) {
    return usageError("-o takes a single sound file");
  }

  bool allConverted = true;
  for (const auto& sound : options.sounds) {
    // Without -o, drums/kick.wav becomes drums/kick.dmc.
    const auto output =
        options.output.value_or(std::filesystem::path(sound).replace_extension(".dmc"));
    // convertOne stands first so that && cannot skip it: after one failure the remaining sounds
    // are still converted.
    allConverted = convertOne(sound, output, options.rate) && allConverted;
    // Keeps the result lines in step with the messages on stderr when stdout is a buffered pipe.
    std::fflush(stdout);
  }
  return allConverted ? EXIT_SUCCESS : kExitFailed;
}
