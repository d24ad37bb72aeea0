#include <gtest/gtest.h>

#include <QSignalSpy>

#include "playback/Player.hpp"
#include "tambrel/mml/compiler.hpp"

namespace tambrel::playback {
namespace {

// PULSE_SERVER names a socket where no server listens (see CMakeLists.txt).
TEST(PlayerWithoutServer, PlayingFailsWithAReasonInsteadOfHanging) {
  const mml::CompileResult song = mml::compileSource("A o4 a1\n", "song.mml", {});
  ASSERT_FALSE(song.hasErrors);
  Player player;
  QSignalSpy failed(&player, &Player::failed);
  ASSERT_TRUE(player.play(song.nsf));
  ASSERT_TRUE(failed.wait(30000));
  EXPECT_TRUE(failed.front().front().toString().contains("sound output device"));
  EXPECT_FALSE(player.isPlaying());
}

}  // namespace
}  // namespace tambrel::playback
