/*
 * Checks the play length worked out for a song, and the metadata that carries it, by having libgme
 * read the result back. Each case goes from playLength to an image extended by withPlayLength,
 * then through asNsfe to gmeLength, which must return the same milliseconds. The extended image is
 * also played against the plain one, sample for sample, because added chunks must not alter the
 * music. A separate test covers program data that leaves no room for the chunks.
 */
#include "tambrel/driver/play_length.hpp"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::NesVoice;
using tambrel::testing::NsfPlayer;

// Lowest byte first. count may be at most 4, as the result has 32 bits; at() throws when the range
// runs past the end.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                           std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint32_t(bytes.at(offset + i)) << (8 * i);
  return value;
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(std::uint8_t((value >> (8 * i)) & 0xFF));
}

// libgme 0.6.3 reads the length only from an NSFe file: the NSF2 file's
// program data and its metadata chunks, as they are, in that container.
std::vector<std::uint8_t> asNsfe(const std::vector<std::uint8_t>& nsf) {
  // The header's 24-bit length leaves out the metadata. With DATA given this size, the bytes
  // copied after the program data are read as further chunks.
  const std::size_t programBytes = littleEndian(nsf, 0x7D, 3);
  std::vector<std::uint8_t> nsfe{'N', 'S', 'F', 'E'};
  // Ten bytes: six for the three addresses and four for the fields after them.
  appendLittleEndian(nsfe, 10, 4);
  nsfe.insert(nsfe.end(), {'I', 'N', 'F', 'O'});
  nsfe.insert(nsfe.end(), nsf.begin() + 0x08, nsf.begin() + 0x0E);  // load, init, play
  nsfe.insert(nsfe.end(), {nsf[0x7A], nsf[0x7B], nsf[0x06], 0});
  appendLittleEndian(nsfe, static_cast<std::uint32_t>(programBytes), 4);
  nsfe.insert(nsfe.end(), {'D', 'A', 'T', 'A'});
  nsfe.insert(nsfe.end(), nsf.begin() + 128, nsf.end());
  return nsfe;
}

struct GmeDeleter {
  void operator()(Music_Emu* emu) const { gme_delete(emu); }
};

// gme_track_info's length in milliseconds, -1 when the file gives none.
int gmeLength(const std::vector<std::uint8_t>& file) {
  Music_Emu* opened = nullptr;
  if (const char* error = gme_open_data(file.data(), static_cast<long>(file.size()), &opened,
                                        NsfPlayer::kSampleRate)) {
    ADD_FAILURE() << "libgme: " << error;
    // Differs from -1, so that a failure can't pass for a file without a length.
    return -2;
  }
  // The emulator is owned from here on and deleted on each return below; info is separate and
  // needs its own gme_free_info.
  const std::unique_ptr<Music_Emu, GmeDeleter> emu(opened);
  gme_info_t* info = nullptr;
  if (gme_track_info(emu.get(), &info, 0) != nullptr) return -2;
  const int length = info->length;
  gme_free_info(info);
  return length;
}

struct LengthCase {
  const char* name;
  Song song;
  std::int32_t milliseconds;  // frames x 16639 us, the header's play period
  std::int32_t fadeMilliseconds;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

// start and passLength are exact fractions, in frames: {1170, 7} is 167 1/7. The events before
// index firstEvent are the intro, the rest is one pass of the loop.
Song looping(std::vector<Event> events, std::size_t firstEvent, FrameTime start,
             FrameTime passLength) {
  Song song = songOf(Voice::Pulse1, std::move(events));
  song.tracks[0].loop = Loop{firstEvent, start, passLength, {}};
  return song;
}

// Pulse 1 ends after 30 + 30 = 60 frames, the triangle after 100 + 20 = 120. The longer one
// counts: 120 x 16.639 = 1996.68 ms, rounded to 1997.
Song twoVoices() {
  Song song = songOf(Voice::Pulse1, {note(253, 30), note(253, 30)});
  song.tracks[2].events = {note(300, 100), rest(20)};
  return song;
}

class PlayLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PlayLengthTest, LibgmeReadsTheLengthAndVersionOnePlayersPlayTheSameSong) {
  const LengthCase& c = GetParam();
  const PlayLength length = playLength(c.song);
  EXPECT_EQ(length.milliseconds, c.milliseconds);
  EXPECT_EQ(length.fadeMilliseconds, c.fadeMilliseconds);

  const std::vector<std::uint8_t> plain = nsfOf(c.song);
  const std::vector<std::uint8_t> nsf2 = withPlayLength(plain, length);
  ASSERT_EQ(nsf2.size(), plain.size() + 32);
  EXPECT_EQ(nsf2[0x05], 2);
  EXPECT_EQ(nsf2[0x7C], 0) << "no NSF2 feature flags";
  EXPECT_EQ(littleEndian(nsf2, 0x7D, 3), plain.size() - 128);
  EXPECT_EQ(gmeLength(asNsfe(nsf2)), c.milliseconds);

  // A version 1 player reads the same header and takes the chunks for unused
  // program data: libgme, which treats version 2 as version 1, plays the same.
  std::vector<std::uint8_t> asVersion1 = nsf2;
  asVersion1[0x05] = 1;
  std::fill(asVersion1.begin() + 0x7C, asVersion1.begin() + 0x80, 0);
  for (const auto& file : {nsf2, asVersion1}) {
    NsfPlayer player(file);
    const tambrel::testing::Recording heard = player.listen(NesVoice::Pulse1, 1.5);
    const tambrel::testing::Recording expected = NsfPlayer(plain).listen(NesVoice::Pulse1, 1.5);
    EXPECT_EQ(heard.warning, "");
    EXPECT_EQ(heard.samples, expected.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, PlayLengthTest,
    ::testing::Values(
        LengthCase{"EndsAfterItsLastEvent", songOf(Voice::Pulse1, {note(253, 45), rest(15)}), 998,
                   0},
        LengthCase{"LongestVoiceGivesTheLength", twoVoices(), 1997, 0},
        // 24 + 2 x 36 frames.
        LengthCase{"LoopsTwiceThroughItsLoop",
                   looping({note(253, 24), note(300, 12), note(253, 24)}, 1, {24, 1}, {36, 1}),
                   1597, kLoopFadeMilliseconds},
        // round(1170/7 + 2 x 360/7) = 270 frames.
        LengthCase{"FractionalPassesEndWhereTheDriverPlacesThem",
                   looping({note(253, 167), note(300, 39), note(253, 13)}, 1, {1170, 7}, {360, 7}),
                   4493, kLoopFadeMilliseconds}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayLengthTest, DataThatLeavesNoRoomBelowTheVectorsStaysVersionOne) {
  std::vector<std::uint8_t> nsf = nsfOf(songOf(Voice::Pulse1, {note(253, 10)}));
  // From 0x8000 up to the vectors at 0xFFFA there are 32762 bytes. With 31 of them free, the 32
  // bytes of chunks are one too many and the image comes back unchanged; with one byte less of
  // data they fit exactly.
  nsf.resize(128 + (0xFFFA - 0x8000) - 31, 0);
  EXPECT_EQ(withPlayLength(nsf, {1000, 0}), nsf);
  nsf.resize(nsf.size() - 1);
  EXPECT_EQ(withPlayLength(nsf, {1000, 0}).size(), nsf.size() + 32);
}

}  // namespace
}  // namespace tambrel::driver::testing
