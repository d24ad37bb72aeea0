/*
 * Compiles the example songs named in the table at the end, then plays the NSF bytes in libgme and
 * listens to one voice at a time. Each table row gives what its song must match: channels, bounds
 * on its length and whether it loops. The compiler's result is checked first, since the player
 * needs its bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "listening_fixture.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::NsfPlayer;
using tambrel::testing::soundingSegments;

struct ExampleCase {
  const char* file;
  const char* channels;
  // Both bounds are inclusive.
  double minSeconds, maxSeconds;  // up to the end or the first loop
  bool loops;
};

class ExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleTest, CompilesCleanlyAndEveryChannelSounds) {
  const ExampleCase& c = GetParam();
  const std::filesystem::path file = std::filesystem::path(TAMBREL_EXAMPLES_DIR) / c.file;
  CompileOptions options;
  // Files the song names are looked up from its own folder, whatever directory the test runs in.
  options.sourceDirectory = file.parent_path();
  options.soundConverter = dmcSoundConverter();
  const CompileResult result = compileSource(readFile(file), c.file, options);
  EXPECT_TRUE(result.diagnostics.empty()) << result.formattedDiagnostics();
  // Stops here on an empty NSF, as the player below is built from it.
  ASSERT_FALSE(result.nsf.empty());
  EXPECT_EQ(result.channelsUsed, c.channels);
  // The length is in frames, taken as 60 a second: 1200 frames pass a minimum of 20.
  const double seconds = result.length.toDouble() / 60;
  EXPECT_GE(seconds, c.minSeconds);
  EXPECT_LE(seconds, c.maxSeconds);
  bool anyLoop = false;
  // One looping track is enough to count as a looping song.
  for (const driver::Track& track : result.song.tracks) anyLoop = anyLoop || track.loop.has_value();
  EXPECT_EQ(anyLoop, c.loops);

  NsfPlayer player(result.nsf);
  EXPECT_EQ(player.info().artist, "Tambrel Team");
  for (char channel : std::string(c.channels)) {
    // Relies on NesVoice following the channel letters in order: 'C' - 'A' is 2.
    const auto voice = static_cast<NesVoice>(channel - 'A');
    const Recording recording = player.listen(voice, 12.0);
    EXPECT_EQ(recording.warning, "") << "channel " << channel;
    // At least five separate sounds within the first 12 seconds.
    EXPECT_GT(soundingSegments(recording).size(), 4u) << "channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest,
                         ::testing::Values(ExampleCase{"first-light.mml", "ABCD", 20, 59, true},
                                           ExampleCase{"long-road.mml", "ABCD", 90, 180, false},
                                           ExampleCase{"drum-machine.mml", "ABCDE", 20, 59, true},
                                           ExampleCase{"drum-kit.mml", "ABCD", 5, 15, true},
                                           ExampleCase{"album.mml", "ABCD", 8, 15, true},
                                           ExampleCase{"lead-song.mml", "ABCD", 10, 20, true}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           // GoogleTest allows no dots or dashes in a test name, so
                           // "first-light.mml" becomes "firstlight".
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace tambrel::mml::testing
