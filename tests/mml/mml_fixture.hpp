#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tambrel/common/shell_word.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/testing/temporary_folder.hpp"

// What the compiler's tests share: a folder of their own, files in it, and
// songs compiled from text.
namespace tambrel::mml::testing {

using ::tambrel::testing::TemporaryFolder;

// Replaces whatever the file held. A failed open also leaves the stream in a failed state, so the
// one check after the write covers it.
inline void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened reads as an empty string, without an exception.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  const std::string text = readFile(file);
  return {text.begin(), text.end()};
}

inline CompileResult compileText(const std::string& mml, const std::string& fileName = "song.mml",
                                 const CompileOptions& options = {}) {
  return compileSource(mml, fileName, options);
}

// A mono 16-bit WAV file of a decaying tone, made by hand.
inline std::string wavFile(int sampleRate, int count) {
  // Writes the lowest byte first, as WAV requires: little(0x1234, 2) gives 0x34, then 0x12.
  auto little = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  std::string data;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const auto value =
        static_cast<std::int16_t>(8000 * std::exp(-8 * t) * std::sin(2 * M_PI * 180 * t));
    data += little(static_cast<std::uint16_t>(value), 2);
  }
  // The RIFF size counts everything after its own field: 4 bytes for "WAVE", 24 for the fmt chunk,
  // 8 for the data chunk's header, then the samples. For 2205 samples that is 36 + 4410 = 4446.
  const auto dataBytes = static_cast<std::uint32_t>(data.size());
  return "RIFF" + little(36 + dataBytes, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
         little(1, 2) + little(static_cast<std::uint32_t>(sampleRate), 4) +
         little(static_cast<std::uint32_t>(sampleRate * 2), 4) + little(2, 2) + little(16, 2) +
         "data" + little(dataBytes, 4) + data;
}

// Runs a command line with /bin/sh; its standard output and error land in
// files of the folder. Returns the exit status.
struct CommandOutput {
  int status = -1;
  std::string out, err;
};

// The redirections are appended to the text, so they bind to the last command of the line; output
// of earlier commands is not captured.
inline CommandOutput runShell(const std::string& commandLine, const TemporaryFolder& folder) {
  const std::filesystem::path out = folder / ".stdout";
  const std::filesystem::path err = folder / ".stderr";
  const int raw = std::system(
      (commandLine + " >" + shellWord(out.string()) + " 2>" + shellWord(err.string())).c_str());
  CommandOutput result;
  // A shell ended by a signal has no exit status and gives -1, which no real exit status equals.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  // The capture files go away before returning, so that tests counting the folder's entries do not
  // count them.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

// mmlc run by /bin/sh in the folder, with the arguments as a shell would
// split them.
inline CommandOutput runMmlcIn(const TemporaryFolder& folder, const std::string& arguments) {
  return runShell(
      "cd " + shellWord(folder.path().string()) + " && " + TAMBREL_MMLC + " " + arguments, folder);
}

// A test that runs mmlc on files it writes into a folder of its own.
class MmlcInAFolder : public ::testing::Test {
 protected:
  CommandOutput mmlc(const std::string& arguments) { return runMmlcIn(folder_, arguments); }
  TemporaryFolder folder_;
};

}  // namespace tambrel::mml::testing
