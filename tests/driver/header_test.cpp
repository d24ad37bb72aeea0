/*
 * Checks the 128-byte header in front of the program image in two ways. The text fields are read
 * back through libgme, as a player would show them, while the numeric fields are compared byte by
 * byte at their fixed offsets.
 */
#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::NsfPlayer;

// Reads a 16-bit value, low byte first: the bytes FF 40 give 0x40FF, which is 16639. at() throws
// if the image is too short.
unsigned word(const std::vector<std::uint8_t>& nsf, std::size_t offset) {
  return nsf.at(offset) | (nsf.at(offset + 1) << 8);
}

struct TextCase {
  const char* name;
  std::string title, artist, copyright;
  // What the player should report, which differs from the input when a text is too long for its
  // field.
  std::string heardTitle, heardArtist, heardCopyright;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class HeaderTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HeaderTextTest, LibgmeReadsTheSongsNames) {
  const TextCase& c = GetParam();
  Song song = songOf(Voice::Pulse1, {note(253, 10)});
  song.title = c.title;
  song.artist = c.artist;
  song.copyright = c.copyright;
  const NsfPlayer player(nsfOf(song));
  const auto info = player.info();
  EXPECT_EQ(info.title, c.heardTitle);
  EXPECT_EQ(info.artist, c.heardArtist);
  EXPECT_EQ(info.copyright, c.heardCopyright);
}

const std::string k31(31, 'x');

// A text field has 32 bytes, the last kept for the terminating zero, so 33 characters come back as
// the first 31.
INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderTextTest,
    ::testing::Values(TextCase{"Plain", "Overture", "Ada", "2026 Ada", "Overture", "Ada",
                               "2026 Ada"},
                      TextCase{"ThirtyOneBytesFit", k31, k31, k31, k31, k31, k31},
                      TextCase{"LongerIsCutToStayTerminated", k31 + "yz", "", "", k31, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderTest, IsVersionOneNtscOneSongWithoutBankSwitching) {
  const auto nsf = nsfOf(songOf(Voice::Pulse1, {note(253, 10)}));
  // Fatal, since the checks below index the header without bounds checks.
  ASSERT_GE(nsf.size(), 128u);
  EXPECT_EQ(std::string(nsf.begin(), nsf.begin() + 5), std::string("NESM\x1A"));
  EXPECT_EQ(nsf[0x05], 1);  // version
  EXPECT_EQ(nsf[0x06], 1);  // songs
  EXPECT_EQ(nsf[0x07], 1);  // first song
  EXPECT_EQ(word(nsf, 0x08), 0x8000u);
  // The time between play calls in microseconds, about 60.1 calls a second for NTSC; the word at
  // 0x78 is the PAL counterpart, about 50.
  EXPECT_EQ(word(nsf, 0x6E), 16639u);
  EXPECT_EQ(word(nsf, 0x78), 19997u);
  for (std::size_t bank = 0x70; bank < 0x78; ++bank) EXPECT_EQ(nsf[bank], 0) << bank;
  EXPECT_EQ(nsf[0x7A], 0);  // NTSC
  EXPECT_EQ(nsf[0x7B], 0);  // no expansion chips
  for (std::size_t reserved = 0x7C; reserved < 0x80; ++reserved) EXPECT_EQ(nsf[reserved], 0);
}

}  // namespace
}  // namespace tambrel::driver::testing
