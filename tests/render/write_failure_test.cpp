#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "render_fixture.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::render::testing {
namespace {

using ::tambrel::testing::TemporaryFolder;

// The unprivileged user that the writing child becomes when the test runs as
// root, so that a folder's permission bits count.
constexpr uid_t kNobody = 65534;

// The reason the child's render gave, or "written"; runs in a fork so that
// the test process keeps its user.
std::string failureInChild(const std::function<RenderResult<WrittenWavs>()>& render) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    const RenderResult<WrittenWavs> written = render();
    const std::string line = written ? "written" : written.error().reason;
    const bool sent =
        ::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(report[1]);
  std::string line;
  char buffer[1024];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    line.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return line;
}

TEST(RenderWriteFailureTest, FolderThatMayNotBeWrittenGetsNothingAndKeepsTheOlderWav) {
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(kEndingSong, folder.path());
  const std::filesystem::path locked = folder / "locked";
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
  EXPECT_EQ(written.error().reason.substr(0, std::string(c.reasonStart).size()), c.reasonStart);
  EXPECT_EQ(filesIn(folder.path()), before);
}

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
