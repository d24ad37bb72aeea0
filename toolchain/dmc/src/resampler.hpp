#pragma once

#include <samplerate.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tambrel::dmc {

// A mono libsamplerate converter at its best quality, fed in pieces.
class Resampler {
 public:
  // Makes a converter from one frequency to another; on failure returns null and sets reason.
  static std::unique_ptr<Resampler> create(double fromHz, double toHz, std::string& reason);

  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  ~Resampler();

  // Converts the input and appends what it produces to out; with endOfInput
  // it also flushes what the filter still holds. Returns an error message or "".
  std::string process(std::span<const float> input, bool endOfInput, std::vector<float>& out);

 private:
  Resampler(SRC_STATE* state, double ratio);

  SRC_STATE* state_;
  double ratio_;
};

}  // namespace tambrel::dmc
