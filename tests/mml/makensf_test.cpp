/*
 * Runs the bundle's compile script on songs in a temporary folder and checks its exit status, its
 * output and the files it leaves. The fixture copies the bundle and makes a song folder before
 * each test; each test then writes a song, hands it to the script through a nearly empty
 * environment, and examines the captured output. Spaces, a comma and quotes in the folder names
 * put the quoting to the test along the whole path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mml_fixture.hpp"
#include "tambrel/common/bundle_layout.hpp"

namespace tambrel::mml::testing {
namespace {

// The compile job's way: a bare environment holding only PCM_INCLUDE, and
// the script run by sh from wherever the bundle was put.
class MakensfTest : public ::testing::Test {
 protected:
  // The parent folder must exist before the copy, since a recursive copy makes just the last level
  // of its target. As the target is a folder already, the bundle's contents go straight into it.
  void SetUp() override {
    bundle_ = folder_ / "it's a bundle" / "Tambrel";
    std::filesystem::create_directories(bundle_);
    std::filesystem::copy(TAMBREL_BUNDLE_DIR, bundle_, std::filesystem::copy_options::recursive);
    songs_ = folder_ / "my songs, 'best' ones";
    std::filesystem::create_directories(songs_);
  }

  // Two shells read the job, so the paths are quoted once for the inner one and the whole job
  // again for the outer one. An empty pcmInclude leaves PCM_INCLUDE set but empty.
  CommandOutput compileJob(const std::filesystem::path& song, const std::string& pcmInclude) {
    const std::filesystem::path script = bundle_ / bundle::kMakensfScript;
    const std::string job = "sh " + shellWord(script.string()) + " " + shellWord(song.string());
    return runShell("env -i PCM_INCLUDE=" + shellWord(pcmInclude) + " /bin/sh -c " + shellWord(job),
                    folder_);
  }

  TemporaryFolder folder_;
  std::filesystem::path bundle_, songs_;
};

TEST_F(MakensfTest, CompilesTheSongBesideItWithNoPcmDirectory) {
  writeFile(songs_ / "tune.mml", "A o5 c d e\n");
  const CommandOutput run = compileJob(songs_ / "tune.mml", "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 10), "tune.nsf: ");
  EXPECT_TRUE(std::filesystem::exists(songs_ / "tune.nsf"));
}

TEST_F(MakensfTest, FindsSamplesInThePcmDirectory) {
  const std::filesystem::path pcm = folder_ / "pcm 'drums'";
  std::filesystem::create_directories(pcm);
  writeFile(pcm / "hit.dmc", std::string(17, '\x55'));
  writeFile(pcm / "kick.wav", wavFile(22050, 2205));
  // The song names both samples without a folder, and they lie only in the PCM directory, not
  // beside the song.
  writeFile(songs_ / "drums.mml",
            "@DPCM0 = { \"hit.dmc\", 15 }\n@DPCM1 = { \"kick.wav\", 15 }\nE o0 c4 c+4\n");
  const CommandOutput run = compileJob(songs_ / "drums.mml", pcm.string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 11), "drums.nsf: ");
}

TEST_F(MakensfTest, ReportsErrorsAndWritesNothing) {
  writeFile(songs_ / "bad.mml", "A c x\n");
  const CommandOutput run = compileJob(songs_ / "bad.mml", "");
  EXPECT_EQ(run.status, 1);
  // Columns count from 1: in "A c x" the x is the fifth character.
  EXPECT_NE(run.err.find("bad.mml:1:5: error: unknown command 'x'"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(songs_ / "bad.nsf"));
}

}  // namespace
}  // namespace tambrel::mml::testing
