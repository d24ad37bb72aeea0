#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "libgme_reference.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/render/renderer.hpp"
#include "tambrel/testing/nsf_player.hpp"

// What the renderer's tests share: songs compiled from text, WAV files read
// back with libsndfile, and libgme's own render to hold them against.
namespace tambrel::render::testing {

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

// A WAV file as libsndfile reads it; the samples at full 32-bit scale.
struct WavFile {
  SF_INFO info{};
  std::vector<std::int32_t> samples;
  std::string title;

  // Samples in the file's own steps: 16 or 24 bits.
  std::int32_t at(std::size_t index) const {
    const bool deep = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24;
    return samples[index] / (deep ? 256 : 65536);
  }
};

inline WavFile readWav(const std::filesystem::path& file) {
  WavFile wav;
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &wav.info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  sf_readf_int(sound, wav.samples.data(), wav.info.frames);
  if (const char* title = sf_get_string(sound, SF_STR_TITLE)) wav.title = title;
  sf_close(sound);
  return wav;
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
