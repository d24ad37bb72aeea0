#pragma once

#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace tambrel::dmc {

// An open sound file, read as mono float frames (channels averaged, full scale -1..1).
class SoundFileReader {
 public:
  // Opens a file libsndfile can read; on failure returns null and sets reason.
  static std::unique_ptr<SoundFileReader> open(const std::filesystem::path& file,
                                               std::string& reason);

  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;
  ~SoundFileReader();

  double sampleRate() const { return info_.samplerate; }
  double seconds() const { return static_cast<double>(info_.frames) / info_.samplerate; }

  // Fills the start of out with the next frames; fewer than out.size() only at
  // the end of the file or on a read error (then readError() says why).
  std::size_t readMono(std::span<float> out);
  std::string readError() const;

 private:
  SoundFileReader(int descriptor, SNDFILE* file, const SF_INFO& info);

  int descriptor_;
  SNDFILE* file_;
  SF_INFO info_;
  std::unique_ptr<float[]> interleaved_;
  std::size_t interleavedFrames_ = 0;
};

}  // namespace tambrel::dmc
