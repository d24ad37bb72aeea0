// Every song of a corpus that the compiler accepts gives an NSF that libgme
// plays without a warning: no illegal instruction, no jump into nowhere. Run
// over the seed corpus as a test, and by CI over the corpus that fuzzing grew.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "song_options.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/testing/nsf_player.hpp"

namespace {

// Enough for the driver to run through every loop of a seed several times,
// and few enough that a grown corpus of thousands still plays in a minute.
constexpr double kSecondsPlayed = 8;

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const tambrel::mml::CompileOptions options = songOptions();
  std::vector<std::filesystem::path> songs;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.is_regular_file()) songs.push_back(entry.path());
  }
  std::size_t played = 0;
  std::size_t failed = 0;
  for (const auto& song : songs) {
    const auto result = tambrel::mml::compileSource(contentOf(song), "song.mml", options);
    if (result.hasErrors) continue;
    ++played;
    // Each song of an album, through its own banks.
    bool clean = true;
    for (std::size_t track = 0; track <= result.otherSongs.size(); ++track) {
      try {
        tambrel::testing::NsfPlayer player(result.nsf, static_cast<int>(track));
        const auto recording = player.listenAll(kSecondsPlayed);
        if (recording.warning.empty()) continue;
        std::fprintf(stderr, "%s, song %zu: libgme: %s\n", song.c_str(), track + 1,
                     recording.warning.c_str());
      } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s, song %zu: %s\n", song.c_str(), track + 1, error.what());
      }
      clean = false;
    }
    if (!clean) ++failed;
  }
  std::printf("%zu songs, %zu accepted and played, %zu with a libgme warning or error\n",
              songs.size(), played, failed);
  return failed == 0 && played > 0 ? 0 : 1;
}
