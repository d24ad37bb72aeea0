/*
 * Turns the sample definitions of a song model into the bytes the driver plays, keyed by sample
 * number. A definition's file is searched for beside the song and then in the include directories.
 * A raw .dmc file is read as it stands, while other files go through the converter in the compile
 * options. A definition that fails gets an error at its own file location and is left out of the
 * map, and the loop moves on, so one run can report several bad samples.
 */
#include "tambrel/mml/sample_loader.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace tambrel::mml {
namespace {

// The bits alternate between 1 and 0, which step the DMC output up and down in turn, so padding
// keeps the level about where the sample ended.
constexpr std::uint8_t kPaddingByte = 0x55;
// The warning about long files spells this number out in its text, so the two must change
// together.
constexpr std::size_t kMaxSampleBytes = 4081;  // what $4013 can describe: 255 x 16 + 1

// What stands at a path instead of a file, for the message; empty when
// nothing does.
std::string kindOtherThanFile(const std::filesystem::path& path) {
  // The error_code overload keeps a missing or unreadable path from throwing; its type then falls
  // to the default case and gives an empty text.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // A link loop comes back as an error without a telling file type, so it has to be caught before
  // the switch.
  if (error == std::errc::too_many_symbolic_link_levels) return "a loop of symbolic links";
  switch (status.type()) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a FIFO (named pipe)";
    case std::filesystem::file_type::socket:
      return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    default:
      return {};
  }
}

// The first candidate that is a file; otherwise, in notFile, what the first
// one that exists is instead.
std::optional<std::filesystem::path> findSampleFile(const std::string& name,
                                                    const CompileOptions& options,
                                                    std::string& notFile) {
  const std::filesystem::path written(name);
  std::vector<std::filesystem::path> candidates;
  if (written.is_absolute()) {
    candidates.push_back(written);
  } else {
    // The song's own folder comes first, so a file there hides one of the same name in an include
    // directory.
    candidates.push_back(options.sourceDirectory / written);
    for (const std::filesystem::path& directory : options.includeDirectories) {
      candidates.push_back(directory / written);
    }
  }
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    // Symbolic links are followed here. An error counts as "not a file", and the search goes on to
    // the next candidate.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    // Only the first obstacle is kept, and it does not end the search: a folder beside the song
    // still gives way to a real file in an include directory, and the caller then ignores notFile.
    if (notFile.empty()) {
      if (const std::string kind = kindOtherThanFile(candidate); !kind.empty()) {
        notFile.append("'").append(candidate.string()).append("' is ").append(kind);
        notFile.append(", not a sound file");
      }
    }
  }
  return std::nullopt;
}

bool isRawDmc(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // Only ASCII letters are folded, whatever the locale, so "KICK.DMC" counts as raw too.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".dmc";
}

// A raw file is played as it is; only its length is brought to 16n + 1 bytes,
// as $4013 can only describe those.
std::optional<std::vector<std::uint8_t>> readRawSample(const std::filesystem::path& file,
                                                       const SampleDefinition& definition,
                                                       Diagnostics& diagnostics) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    diagnostics.error(definition.fileLocation,
                      "cannot read sample file '" + file.string() + "': " + std::strerror(errno));
    return std::nullopt;
  }
  // Only what can play is read, however large the file says it is.
  std::vector<std::uint8_t> bytes(kMaxSampleBytes);
  // A file shorter than the buffer makes this read fail at its end, which is the normal case;
  // gcount() then tells how many bytes really came.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // bad() is set by a true read error but not by a short read, so testing the stream itself here
  // would refuse files below the limit.
  if (in.bad()) {
    diagnostics.error(definition.fileLocation,
                      "cannot read sample file '" + file.string() + "': " + std::strerror(errno));
    return std::nullopt;
  }
  if (bytes.empty()) {
    diagnostics.error(definition.fileLocation, "sample file '" + file.string() + "' is empty");
    return std::nullopt;
  }
  // The size serves the warning alone: if it cannot be found, the sample still loads and no
  // warning is given. A file of 5000 bytes keeps its first 4081.
  std::error_code sizeError;
  const std::uintmax_t fileBytes = std::filesystem::file_size(file, sizeError);
  if (!sizeError && fileBytes > kMaxSampleBytes) {
    diagnostics.warning(definition.fileLocation, "sample file '" + file.string() + "' holds " +
                                                     std::to_string(fileBytes) +
                                                     " bytes; only the first 4081 play");
  }
  while (bytes.size() % 16 != 1) bytes.push_back(kPaddingByte);
  // Padding cannot pass the limit, as 4081 % 16 is already 1. A file of 100 bytes grows to 113 (7
  // x 16 + 1), and one of a single byte stays as it is.
  return bytes;
}

}  // namespace

std::map<int, driver::Sample> loadSamples(const SongModel& model, const CompileOptions& options,
                                          Diagnostics& diagnostics) {
  std::map<int, driver::Sample> samples;
  for (const auto& [number, definition] : model.samples) {
    // Must start empty for each definition, since findSampleFile() writes only into an empty text.
    std::string notFile;
    const std::optional<std::filesystem::path> file =
        findSampleFile(definition.file, options, notFile);
    // Something that exists but is no file gets its own message, as "not beside the song" would
    // mislead there.
    if (!file && !notFile.empty()) {
      diagnostics.error(definition.fileLocation, "sample file " + notFile);
      continue;
    }
    if (!file) {
      diagnostics.error(definition.fileLocation,
                        "sample file '" + definition.file +
                            "' is not beside the song nor in any include directory");
      continue;
    }
    driver::Sample sample;
    sample.rate = static_cast<std::uint8_t>(definition.rate);
    if (isRawDmc(*file)) {
      std::optional<std::vector<std::uint8_t>> bytes =
          readRawSample(*file, definition, diagnostics);
      if (!bytes) continue;
      sample.bytes = std::move(*bytes);
    } else {
      SoundConversion converted;
      // Raw .dmc files never come this way, so they load even when no converter is set.
      if (options.soundConverter) {
        converted = options.soundConverter(*file, definition.rate);
      } else {
        converted.message = "no sound converter is available for '" + file->string() + "'";
      }
      if (!converted.converted) {
        diagnostics.error(definition.fileLocation, "cannot convert sample: " + converted.message);
        continue;
      }
      // A message with a successful conversion is a remark on the result: it becomes a warning and
      // the sample is kept.
      if (!converted.message.empty())
        diagnostics.warning(definition.fileLocation, converted.message);
      sample.bytes = std::move(converted.bytes);
    }
    samples.emplace(number, std::move(sample));
  }
  return samples;
}

}  // namespace tambrel::mml
