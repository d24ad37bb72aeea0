/*
 * Runs the bundle's dmcconv shell script the way a compile job would and checks which folder it
 * converts, what it prints and which samples appear. The fixture copies the script's folder into a
 * temporary tree whose paths contain quotes, spaces, dollar signs and leading dashes, so a missing
 * quote in the script shows up as a failed test. A test adds its sounds first, then calls
 * runScript, and compares the samples with the library's own conversion.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "process.hpp"
#include "sound_file_writer.hpp"
#include "tambrel/common/bundle_layout.hpp"
#include "tambrel/common/shell_word.hpp"
#include "tambrel/dmc/converter.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::dmc {
namespace {

namespace fs = std::filesystem;

// A 150 Hz tone that starts at zero and dies away quickly, staying below 0.3 of full scale.
double hit(double t) { return 0.3 * std::exp(-30 * t) * std::sin(2 * std::numbers::pi * 150 * t); }

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts the sound again in this process at convertSoundFile's default rate and compares all
// bytes. The existence check comes before the read because contentOf gives an empty string for a
// missing file.
bool sameAsLibrary(const fs::path& sound, const fs::path& sample) {
  const auto result = convertSoundFile(sound);
  return result && fs::exists(sample) &&
         contentOf(sample) == std::string(result.sample->bytes.begin(), result.sample->bytes.end());
}

// A copy of the built bundle's dmcconv folder under an awkward path, a song
// folder and a separate PCM folder, each holding sounds with awkward names.
class DmcconvScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path builtScript = fs::path(TAMBREL_BUNDLE_DIR) / bundle::kDmcconvScript;
    // The script keeps the same relative place under the new root as in the built bundle, so paths
    // it derives from its own location have the same ending.
    script_ = root() / "Apps 'q' $HOME" / "-Tambrel" / bundle::kDmcconvScript;
    // The copy does not create missing parent folders, so they are made first. Copying the whole
    // folder brings along whatever lies beside the script.
    fs::create_directories(script_.parent_path());
    fs::copy(builtScript.parent_path(), script_.parent_path(), fs::copy_options::recursive);
    songFolder_ = root() / "my songs; it's $1";
    pcmFolder_ = root() / "-pcm dir 'x'";
    fs::create_directories(songFolder_);
    fs::create_directories(pcmFolder_);
    std::ofstream(song()) << "A c d e\n";
  }

  void addSound(const fs::path& file) {
    // The comparison is case-sensitive: only .flac and .AIFF in exactly this spelling select those
    // formats, and other names, .wav and .WAV among them, are written as WAV.
    const int format = file.extension() == ".flac"   ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                       : file.extension() == ".AIFF" ? SF_FORMAT_AIFF | SF_FORMAT_PCM_16
                                                     : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Only the format number is used by writeSoundFile, so the other two fields do not matter
    // here.
    test::writeSoundFile(file, {"", format, ""}, 44100, 0.1, {hit});
  }

  // Runs the script as the compile job does: /bin/sh -c "sh 'SCRIPT' 'SONG'",
  // with PCM_INCLUDE as the whole environment.
  test::ProcessResult runScript(const std::string& pcmInclude,
                                const fs::path& workingDirectory = "/") const {
    // Each path is quoted as one shell word, because the command string is parsed by /bin/sh
    // before the script sees its arguments. Unquoted, the space in "-song $x.mml" would split it
    // in two and $x would be expanded.
    const std::string command =
        "sh " + shellWord(script_.string()) + " " + shellWord(song().string());
    // The child gets neither PATH nor HOME from the test run, so the script has to work with the
    // shell's own defaults.
    return test::runProcess({"/bin/sh", "-c", command}, {"PCM_INCLUDE=" + pcmInclude},
                            workingDirectory);
  }

  const fs::path& root() const { return directory_.path(); }
  fs::path song() const { return songFolder_ / "-song $x.mml"; }
  const fs::path& songFolder() const { return songFolder_; }
  const fs::path& pcmFolder() const { return pcmFolder_; }

 private:
  tambrel::testing::TemporaryFolder directory_;
  fs::path script_;
  fs::path songFolder_;
  fs::path pcmFolder_;
};

TEST_F(DmcconvScript, WithoutPcmIncludeConvertsTheSongsFolder) {
  addSound(songFolder() / "-kick 'a' $PATH.wav");
  addSound(songFolder() / "snare *.WAV");
  // A sound in the other folder shows that only the song's folder is searched.
  addSound(pcmFolder() / "elsewhere.wav");
  const auto result = runScript("");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(test::linesOf(result.out).size(), 2u) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(
      sameAsLibrary(songFolder() / "-kick 'a' $PATH.wav", songFolder() / "-kick 'a' $PATH.dmc"));
  // The upper-case extension is accepted and replaced by .dmc, and the star in the name is taken
  // literally, not as a pattern.
  EXPECT_TRUE(sameAsLibrary(songFolder() / "snare *.WAV", songFolder() / "snare *.dmc"));
  EXPECT_FALSE(fs::exists(pcmFolder() / "elsewhere.dmc"));
}

TEST_F(DmcconvScript, PcmIncludeNamesTheFolderToConvert) {
  addSound(pcmFolder() / "hat.flac");
  addSound(pcmFolder() / "tom $(x).AIFF");
  addSound(songFolder() / "beside the song.wav");
  const auto result = runScript(pcmFolder().string());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto lines = test::linesOf(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  // The first line belongs to hat.flac, so the test also relies on hat being converted before tom.
  EXPECT_NE(lines[0].find("hat.dmc: rate 15 (33143.9 Hz), "), std::string::npos) << lines[0];
  EXPECT_TRUE(sameAsLibrary(pcmFolder() / "hat.flac", pcmFolder() / "hat.dmc"));
  EXPECT_TRUE(sameAsLibrary(pcmFolder() / "tom $(x).AIFF", pcmFolder() / "tom $(x).dmc"));
  EXPECT_FALSE(fs::exists(songFolder() / "beside the song.dmc"));
}

TEST_F(DmcconvScript, ARelativePcmFolderStartingWithADashIsNotTakenForAnOption) {
  addSound(pcmFolder() / "kick.wav");
  // Only the last path component is passed, with root() as working directory, so the value really
  // begins with a dash; an absolute path would begin with a slash and hide the problem.
  const auto result = runScript(pcmFolder().filename().string(), root());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(test::linesOf(result.out).size(), 1u) << result.out;
  EXPECT_TRUE(sameAsLibrary(pcmFolder() / "kick.wav", pcmFolder() / "kick.dmc"));
}

TEST_F(DmcconvScript, ABadFileGetsOneErrorLineAndTheOthersAreConverted) {
  addSound(pcmFolder() / "a.wav");
  // The .ogg name marks it as a sound, so its content is tried and reported. notes.txt below is
  // passed over by its name and must cause no error line.
  std::ofstream(pcmFolder() / "b broken.ogg") << "not sound";
  // Sorts after the broken file, so its sample shows that the run went on past the error.
  addSound(pcmFolder() / "c.wav");
  std::ofstream(pcmFolder() / "notes.txt") << "not a sound file name";
  const auto result = runScript(pcmFolder().string());
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_EQ(test::linesOf(result.out).size(), 2u) << result.out;
  const auto errors = test::linesOf(result.err);
  ASSERT_EQ(errors.size(), 1u) << result.err;
  EXPECT_NE(errors[0].find((pcmFolder() / "b broken.ogg").string() + ": not a sound file"),
            std::string::npos)
      << errors[0];
  EXPECT_TRUE(sameAsLibrary(pcmFolder() / "a.wav", pcmFolder() / "a.dmc"));
  EXPECT_TRUE(sameAsLibrary(pcmFolder() / "c.wav", pcmFolder() / "c.dmc"));
  EXPECT_FALSE(fs::exists(pcmFolder() / "notes.dmc"));
}

TEST_F(DmcconvScript, AFolderWithoutSoundsSaysSoInOneLine) {
  std::ofstream(pcmFolder() / "readme.txt") << "nothing to convert";
  const auto result = runScript(pcmFolder().string());
  // Having nothing to convert counts as success, with the notice on standard output; a missing
  // folder, in the next test, is an error.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto lines = test::linesOf(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  EXPECT_NE(lines[0].find("no sound files"), std::string::npos) << lines[0];
  EXPECT_EQ(result.err, "");
}

TEST_F(DmcconvScript, AMissingPcmFolderIsOneErrorLine) {
  const auto result = runScript((root() / "no such folder").string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  const auto errors = test::linesOf(result.err);
  ASSERT_EQ(errors.size(), 1u) << result.err;
  EXPECT_NE(errors[0].find("no such folder: no such directory"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace tambrel::dmc
