#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/render/renderer.hpp"
#include "tambrel/testing/libgme_reference.hpp"
#include "tambrel/testing/nsf_player.hpp"
#include "tambrel/testing/wav_file.hpp"

// What the renderer's tests share: songs compiled from text, WAV files read
// back with libsndfile, and libgme's own render to hold them against.
namespace tambrel::render::testing {

using ::tambrel::testing::libgmeRender;
using ::tambrel::testing::readWav;
using ::tambrel::testing::WavFile;

// The driver's frames as libgme plays them: the NSF header's period.
inline constexpr double kFramePeriod = ::tambrel::testing::kPlayPeriodSeconds;

// Every channel, the samples too, and an end: 24 frames of intro before the
// loop point, then a 96-frame pass on every channel.
inline constexpr const char* kLoopingSong =
    "#TITLE Loop Test\n#COMPOSER Ada Example\n#COPYRIGHT 2026 Ada Example\n"
    "@DPCM0 = { \"hit.dmc\", 15 }\n"
    "ABCDE t150 l8\n"
    "ABCDE r4 L\n"
    "A o5 c d e f g a b > c\n"
    "B o4 e f g a b > c d e\n"
    "C o3 c4 g4 c4 g4\n"
    "D o0 c8 r8 o1 d+8 r8 o0 a8 r8 o1 d+8 r8\n"
    "E o0 c4 r4 c4 r4\n";
inline constexpr double kLoopingIntroFrames = 24;
inline constexpr double kLoopingPassFrames = 96;

// A song that plays 96 frames and stops.
inline constexpr const char* kEndingSong =
    "#TITLE End Test\n"
    "ABCD t150 l8\n"
    "A o5 c d e f g a b > c\n"
    "B o4 e f g a b > c d e\n"
    "C o3 c4 g4 c4 g4\n"
    "D o0 c8 r8 o1 d+8 r8 o0 a8 r8 o1 d+8 r8\n";
inline constexpr double kEndingFrames = 96;

// The sample: a raw DMC file of 17 bytes, a step up and down, then a buzz
// that stays put; soft enough that the mix does not clip.
inline void writeSampleBeside(const std::filesystem::path& folder) {
  std::ofstream out(folder / "hit.dmc", std::ios::binary);
  for (int i = 0; i < 17; ++i) out << static_cast<char>(i < 2 ? 0xFF : i < 4 ? 0x00 : 0xAA);
}

inline std::vector<std::uint8_t> compileNsf(const std::string& mml,
                                            const std::filesystem::path& folder) {
  writeSampleBeside(folder);
  mml::CompileOptions options;
  options.sourceDirectory = folder;
  const mml::CompileResult result = mml::compileSource(mml, "song.mml", options);
  if (result.hasErrors) throw std::runtime_error(result.formattedDiagnostics());
  return result.nsf;
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A mono recording of the file for the listener's measures.
inline ::tambrel::testing::Recording recordingOf(const WavFile& wav) {
  ::tambrel::testing::Recording recording;
  recording.sampleRate = wav.info.samplerate;
  for (const std::int32_t sample : wav.samples) {
    recording.samples.push_back(static_cast<float>(sample / 2147483648.0));
  }
  return recording;
}

inline std::size_t filesIn(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

}  // namespace tambrel::render::testing
