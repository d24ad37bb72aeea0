// `-o SONG.nsfe`: the NSFe form of the NSF, whose length, fade and name
// libgme reads, while the .nsf stays the file every player reads.
#include <gtest/gtest.h>

#include <string>

#include "mml_fixture.hpp"
#include "tambrel/testing/nsf_player.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::NesVoice;
using tambrel::testing::NsfPlayer;

// The data of the NSFe chunk `id`, empty when there is none.
std::string chunk(const std::string& nsfe, const std::string& id) {
  for (std::size_t at = 4; at + 8 <= nsfe.size();) {
    const std::size_t size = static_cast<unsigned char>(nsfe[at]) |
                             static_cast<unsigned char>(nsfe[at + 1]) << 8 |
                             static_cast<unsigned char>(nsfe[at + 2]) << 16;
    if (nsfe.substr(at + 4, 4) == id) return nsfe.substr(at + 8, size);
    at += 8 + size;
  }
  return {};
}

class NsfeTest : public MmlcInAFolder {};

TEST_F(NsfeTest, LibgmeReadsTheLengthAndNameAndPlaysWhatTheNsfPlays) {
  // Two bars, then a loop of one bar: 480 frames to its second pass's end,
  // 7987 ms at 16639 us; the summary gives the first pass, 6 s.
  writeFile(folder_ / "song.mml", "#TITLE Night Drive\n#COMPOSER Ada\nA t120 c1 d1 L e1\n");
  const CommandOutput nsf = mmlc("song.mml");
  const CommandOutput nsfe = mmlc("-o song.nsfe song.mml");
  ASSERT_EQ(nsfe.status, 0) << nsfe.err;
  const std::string file = readFile(folder_ / "song.nsfe");
  EXPECT_EQ(nsfe.out, "song.nsfe: " + std::to_string(file.size()) + " bytes, channels A, 0:06\n");
  EXPECT_EQ(file.substr(0, 4), "NSFE");

  NsfPlayer player(readBytes(folder_ / "song.nsfe"));
  const tambrel::testing::TrackInfo info = player.info();
  EXPECT_EQ(info.lengthMilliseconds, 7987) << "4 bars: to where the loop has played twice";
  EXPECT_EQ(info.song, "Night Drive");
  EXPECT_EQ(info.title, "Night Drive");
  EXPECT_EQ(info.artist, "Ada");
  // libgme 0.6.3 tells no fade; the chunk holds the 8 s that NSF2's does.
  EXPECT_EQ(chunk(file, "fade"), std::string("\x40\x1F\0\0", 4));

  const tambrel::testing::Recording fromNsfe = player.listen(NesVoice::Pulse1, 2.5);
  const tambrel::testing::Recording fromNsf =
      NsfPlayer(readBytes(folder_ / "song.nsf")).listen(NesVoice::Pulse1, 2.5);
  EXPECT_EQ(fromNsfe.warning, "");
  EXPECT_EQ(fromNsfe.samples, fromNsf.samples);
  EXPECT_EQ(NsfPlayer(readBytes(folder_ / "song.nsf")).info().lengthMilliseconds, -1)
      << "libgme reads no length from the NSF2 file";
  EXPECT_EQ(readFile(folder_ / "song.nsf").substr(0, 5), "NESM\x1a");
}

}  // namespace
}  // namespace tambrel::mml::testing
