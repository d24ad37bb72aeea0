/*
 * Makes writing WAV files fail and checks the reason given and that the folder is left as it was.
 * One test renders in an unprivileged child process into a folder without write permission, with
 * an older WAV in it. The others feed a table of bad input or options to the same call in the test
 * process and compare the start of the message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "render_fixture.hpp"
#include "tambrel/testing/temporary_folder.hpp"
#include "tambrel/testing/unprivileged_child.hpp"

namespace tambrel::render::testing {
namespace {

using ::tambrel::testing::TemporaryFolder;

// The reason the child's render gave, or "written"; runs as an unprivileged
// user in a fork, so that a folder's permission bits count and the test
// process keeps its user.
std::string failureInChild(const std::function<RenderResult<WrittenWavs>()>& render) {
  // The child is another process, so only text comes back from it. The fallback matches no
  // expected reason, so a test fails where the child could not change its user.
  return ::tambrel::testing::reportFromUnprivilegedChild(
             {},
             [&] {
               const RenderResult<WrittenWavs> written = render();
               return written ? std::string("written") : written.error().reason;
             })
      .value_or("the child could not become an unprivileged user");
}

TEST(RenderWriteFailureTest, FolderThatMayNotBeWrittenGetsNothingAndKeepsTheOlderWav) {
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(kEndingSong, folder.path());
  const std::filesystem::path locked = folder / "locked";
  // The order counts: the older WAV is written while the folder still allows it, and only then do
  // the modes go down to 0444 and 0555. The outer folder gets 0755 so that the child's user can
  // pass through it to the locked one.
  std::filesystem::create_directory(locked);
  ::chmod(folder.path().c_str(), 0755);
  std::ofstream(locked / "song.wav") << "the older WAV";
  ::chmod((locked / "song.wav").c_str(), 0444);
  ::chmod(locked.c_str(), 0555);
  RenderOptions options;
  options.length = SongLength{SongTime::frames(kEndingFrames), std::nullopt};
  const std::string reason = failureInChild(
      [&] { return writeWavFiles(nsf, options, locked / "song.wav", Stems::EachChannel); });
  EXPECT_EQ(reason, "cannot write " + (locked / "song.wav").string() + ": Permission denied");
  EXPECT_EQ(readText(locked / "song.wav"), "the older WAV");
  // The one file is the older song.wav.
  EXPECT_EQ(filesIn(locked), 1u) << "no stem and no temporary file";
}

struct FailureCase {
  const char* name;
  std::vector<std::uint8_t> nsf;  // empty: a song that plays
  std::optional<SongLength> length;
  int loopCount;
  const char* reasonStart;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class RenderFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RenderFailureTest, SaysWhyAndWritesNothing) {
  const FailureCase& c = GetParam();
  const TemporaryFolder folder("render-test-");
  // Bytes given in the row are used as they stand, and then nothing is written beside them: the
  // folder starts with 0 files for NotAnNsf and with 1, the sample, for the other rows.
  const std::vector<std::uint8_t> nsf =
      c.nsf.empty() ? compileNsf(kEndingSong, folder.path()) : c.nsf;
  const std::size_t before = filesIn(folder.path());
  RenderOptions options;
  options.length = c.length;
  options.loopCount = c.loopCount;
  const RenderResult<WrittenWavs> written =
      writeWavFiles(nsf, options, folder / "song.wav", Stems::None);
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().cancelled);
  // Only the start is compared, since libgme's own message follows in the first row.
  EXPECT_EQ(written.error().reason.substr(0, std::string(c.reasonStart).size()), c.reasonStart);
  EXPECT_EQ(filesIn(folder.path()), before);
}

// The loop count is refused even when no length is given. The last row asks for 99 * 3600 = 356400
// s, about 31 GB at 44100 Hz, 16-bit mono, while a WAV file's size fields have 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Failures, RenderFailureTest,
    ::testing::Values(
        FailureCase{"NotAnNsf",
                    {'N', 'O', 'P', 'E', 0, 1, 2, 3},
                    std::nullopt,
                    2,
                    "libgme cannot open the NSF: "},
        FailureCase{"NoLoops", {}, std::nullopt, 0, "the loop count must be at least 1, not 0"},
        FailureCase{"TooLongForAWav",
                    {},
                    SongLength{SongTime::seconds(0), SongTime::seconds(3600)},
                    99,
                    "the song would play too long for a WAV file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::render::testing
