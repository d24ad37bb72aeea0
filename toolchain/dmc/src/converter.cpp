/*
 * Turns a sound file into a DMC sample by streaming blocks from the reader through the resampler
 * into one buffer, which is then encoded in a single pass. Each resampled value becomes one bit,
 * so limits are counted in bits. A failure at any stage returns at once with the file's name
 * before the reason.
 */
#include "tambrel/dmc/converter.hpp"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "resampler.hpp"
#include "sound_file_reader.hpp"
#include "tambrel/dmc/seconds_text.hpp"

namespace tambrel::dmc {

namespace {

// 4081 * 8 = 32648 bits, about 0.985 s at rate 15.
constexpr std::size_t kMaxSampleBits = kMaxSampleBytes * 8;
constexpr std::size_t kReadFrames = 4096;

ConversionResult failure(const std::filesystem::path& file, const std::string& reason) {
  return {std::nullopt, file.string() + ": " + reason};
}

}  // namespace

ConversionResult convertSoundFile(const std::filesystem::path& file, int rate) {
  if (!isValidRate(rate)) {
    return failure(file, "rate " + std::to_string(rate) + " is not a DMC rate index (0 to 15)");
  }
  std::string reason;
  const auto reader = SoundFileReader::open(file, reason);
  if (!reader) return failure(file, reason);
  const auto resampler = Resampler::create(reader->sampleRate(), rateHz(rate), reason);
  if (!resampler) return failure(file, reason);

  // Only what fits in one sample is needed, so reading stops one bit past it:
  // a long file costs no more than a short one.
  std::vector<float> resampled;
  std::array<float, kReadFrames> frames{};
  std::size_t framesRead = 0;
  for (bool end = false; !end && resampled.size() <= kMaxSampleBits;) {
    const std::size_t count = reader->readMono(frames);
    // A short count means either the end or an error, so this check must come before the count is
    // read as the end.
    if (const std::string error = reader->readError(); !error.empty()) return failure(file, error);
    framesRead += count;
    end = count < frames.size();
    // When the length is a multiple of 4096 the last count is 0, yet the call is still needed to
    // flush the filter.
    const std::string error =
        resampler->process(std::span<const float>(frames.data(), count), end, resampled);
    if (!error.empty()) return failure(file, error);
  }
  if (framesRead == 0) return failure(file, "the file holds no sound (0 frames)");

  DmcSample sample;
  sample.rate = rate;
  sample.sourceSeconds = reader->seconds();
  // Tested before the resize, which would hide the excess; exactly 32648 bits is not a cut.
  sample.truncated = resampled.size() > kMaxSampleBits;
  if (sample.truncated) resampled.resize(kMaxSampleBits);
  sample.bytes = encodeDelta(resampled);
  // Includes the padding: 100 bits fill 13 bytes, padded to 17, so 136 bits play.
  sample.seconds = static_cast<double>(sample.bytes.size() * 8) / rateHz(rate);
  if (sample.truncated) {
    sample.warning = "cut to " + std::to_string(kMaxSampleBytes) +
                     " bytes, the longest DMC sample: keeps " + secondsText(sample.seconds) +
                     " of " + secondsText(sample.sourceSeconds);
  }
  return {std::move(sample), {}};
}

}  // namespace tambrel::dmc
