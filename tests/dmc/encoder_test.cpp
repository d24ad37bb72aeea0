/*
 * Checks encodeDelta by playing its bits back through the decoder in dmc_decoder.hpp, which holds
 * the level the hardware would have after each bit. The tests cover silence, the decision behind
 * each bit, the closeness of a decoded sine and the padding of the byte count. Input values map to
 * levels as 64 + 64 x, and bits are read from the lowest bit of each byte upwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dmc_decoder.hpp"
#include "tambrel/dmc/converter.hpp"

namespace tambrel::dmc {
namespace {

std::vector<float> sine(double hz, double amplitude, double seconds, double sampleRate) {
  // The cast drops a partial sample: one second at about 33143.9 Hz gives 33143 samples.
  std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / sampleRate));
  }
  return samples;
}

TEST(DeltaEncoder, SilenceHoldsTheCentreLevelWithAlternatingBits) {
  // 264 samples fill 33 bytes, a length of the form 16 n + 1, so no padding is mixed into the
  // result. Input equal to the level gives a 1, so the level goes 64, 66, 64, and the bits 1, 0,
  // 1, 0 read lowest first make 0x55.
  const std::vector<float> silence(8 * 33, 0.0f);
  const auto bytes = encodeDelta(silence);
  for (const auto byte : bytes) EXPECT_EQ(byte, 0x55);
  const auto levels = test::decodeLevels(bytes, silence.size());
  for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i], i % 2 == 0 ? 66 : 64);
}

// Each bit must be 1 exactly where the input is at or above the level the
// hardware holds before it; the input overdrives both rails on purpose.
TEST(DeltaEncoder, EveryBitComparesTheInputWithTheHardwareLevel) {
  std::vector<float> samples;
  for (std::size_t i = 0; i < 4000; ++i) {
    // At its peak 64 + 64 * 1.3 is about 147, and at its lowest about -19, both well outside
    // 0..127.
    const double slow = 1.3 * std::sin(2 * std::numbers::pi * i / 1500.0);
    const double fast = 0.1 * std::sin(2 * std::numbers::pi * i / 7.0);
    samples.push_back(static_cast<float>(slow + fast));
  }
  const auto bytes = encodeDelta(samples);
  const auto levels = test::decodeLevels(bytes, samples.size());
  int before = kStartLevel;
  bool reachedTop = false;
  bool reachedBottom = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool bit = ((bytes[i / 8] >> (i % 8)) & 1) != 0;
    ASSERT_EQ(bit, kStartLevel + 64.0 * samples[i] >= before) << "bit " << i;
    ASSERT_GE(levels[i], 0);
    ASSERT_LE(levels[i], 127);
    // The level starts at 64 and moves in twos, so it stays even and its highest value is 126, not
    // 127.
    reachedTop = reachedTop || levels[i] == 126;
    reachedBottom = reachedBottom || levels[i] == 0;
    before = levels[i];
  }
  EXPECT_TRUE(reachedTop);
  EXPECT_TRUE(reachedBottom);
}

TEST(DeltaEncoder, QuarterScaleSineDecodesCloseToTheInput) {
  const double hz = rateHz(15);
  // Amplitude 0.25 is 16 levels. The steepest slope is 16 * 2 pi * 440 / 33143.9, about 1.3 levels
  // per sample, less than the step of 2, so the encoder can keep up.
  const auto samples = sine(440, 0.25, 1.0, hz);
  const auto levels = test::decodeLevels(encodeDelta(samples), samples.size());
  std::vector<double> wanted;
  for (const float x : samples) wanted.push_back(kStartLevel + 64.0 * x);
  // The first bits climb from the centre; they are not part of the steady state.
  const double snr = test::signalToNoiseDb(wanted, levels, 64);
  RecordProperty("snr_db", std::to_string(snr));
  std::printf("440 Hz quarter-scale sine at rate 15: SNR %.1f dB\n", snr);
  EXPECT_GT(snr, 18.0);
}

struct PaddingCase {
  const char* name;
  // Input samples, each of which becomes one bit; nine need two bytes, and the next allowed length
  // is 17.
  std::size_t samples;
  std::size_t bytes;
};

void PrintTo(const PaddingCase& row, std::ostream* out) { *out << row.name; }

class DeltaEncoderPadding : public testing::TestWithParam<PaddingCase> {};

TEST_P(DeltaEncoderPadding, PadsWith55ToSixteenNPlusOneBytes) {
  const auto& row = GetParam();
  // Full scale maps to 128, above any level the decoder can hold, so each input bit is 1.
  const std::vector<float> loud(row.samples, 1.0f);
  const auto bytes = encodeDelta(loud);
  ASSERT_EQ(bytes.size(), row.bytes);
  // Loud input gives 1 bits, so every 0 bit past the input is padding.
  for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    const bool set = ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
    // Padding bytes are 0x55, with ones at the even positions. With nine samples, bits 0 to 8 are
    // set by the input, bit 9 is 0 and bit 10 is 1.
    EXPECT_EQ(set, bit < row.samples || bit % 2 == 0) << "bit " << bit;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DeltaEncoderPadding,
    testing::Values(PaddingCase{"NoInputIsOneByte", 0, 1}, PaddingCase{"OneBitIsOneByte", 1, 1},
                    PaddingCase{"EightBitsAreOneByte", 8, 1},
                    PaddingCase{"NineBitsPadToSeventeen", 9, 17},
                    PaddingCase{"SeventeenBytesFitExactly", 136, 17},
                    PaddingCase{"OneBitMorePadsToThirtyThree", 137, 33},
                    PaddingCase{"TheLongestSampleFitsExactly", 4081 * 8, 4081},
                    PaddingCase{"TheEncoderAloneDoesNotCut", 4081 * 8 + 1, 4097}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::dmc
