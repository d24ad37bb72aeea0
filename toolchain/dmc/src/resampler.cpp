/*
 * Changes the sample rate of mono audio through one libsamplerate state, which carries the
 * filter's history from one process call to the next. Blocks must therefore arrive in order, and
 * the call with endOfInput must be the last, since nothing here resets the state. The object owns
 * the state and frees it when destroyed.
 */
#include "resampler.hpp"

#include <array>
#include <cstdio>

namespace tambrel::dmc {

std::unique_ptr<Resampler> Resampler::create(double fromHz, double toHz, std::string& reason) {
  // Output over input: 44100 Hz to 33143.9 Hz gives about 0.75.
  const double ratio = toHz / fromHz;
  if (src_is_valid_ratio(ratio) == 0) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(),
                  "its sample rate of %.0f Hz is too far from %.1f Hz to resample", fromHz, toHz);
    reason = text.data();
    return nullptr;
  }
  int error = 0;
  SRC_STATE* state = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
  if (state == nullptr) {
    reason = std::string("the resampler could not start: ") + src_strerror(error);
    return nullptr;
  }
  return std::unique_ptr<Resampler>(new Resampler(state, ratio));
}

Resampler::Resampler(SRC_STATE* state, double ratio) : state_(state), ratio_(ratio) {}

Resampler::~Resampler() { src_delete(state_); }

std::string Resampler::process(std::span<const float> input, bool endOfInput,
                               std::vector<float>& out) {
  std::array<float, 4096> produced{};
  for (;;) {
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = produced.data();
    data.output_frames = static_cast<long>(produced.size());
    data.end_of_input = endOfInput ? 1 : 0;
    data.src_ratio = ratio_;
    if (const int error = src_process(state_, &data); error != 0) {
      return std::string("resampling failed: ") + src_strerror(error);
    }
    // Only the frames generated this round are valid. Going from 8000 Hz to 33143.9 Hz, 4096
    // frames become about 16970, so the loop needs at least five rounds.
    out.insert(out.end(), produced.begin(), produced.begin() + data.output_frames_gen);
    input = input.subspan(static_cast<std::size_t>(data.input_frames_used));
    // Done once the input is used up and, at the end, the filter has nothing left.
    if (input.empty() && (!endOfInput || data.output_frames_gen == 0)) return {};
  }
}

}  // namespace tambrel::dmc
