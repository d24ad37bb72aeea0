// How fast the MML compiler is: a typical 10 KB song against the cost of
// starting /bin/sh, and how compile time grows with the song's size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tambrel/mml/compiler.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A song as people write them: four channels with envelopes, duty changes,
// repeats and ties, one bar a line, grown to about `bytes` bytes.
std::string typicalSong(std::size_t bytes) {
  std::string song =
      "#TITLE Bench\n#COMPOSER Tambrel Team\n@v0 = { 15 13 11 9 8 7 }\n@v1 = { 9 6 3 0 }\n"
      "ABCD t133\nA @2 @v0 q7 l8\nB @1 q6 l8\nC q7 l8\nD @v1 l16\n";
  static const char* const kBars[] = {
      "A o5 e a >c< b a4 e4\n",         "B o4 a >c e c< a >c e c\n",
      "C o2 a a >a< a a a >a< a\n",     "D [o0 c o1 d+ o0 a o1 d+]4\n",
      "A o5 f a >c d c4.< a8^16 r16\n", "B [o4 f a >c< a]2\n",
      "C o2 f4. f8 >f4< f4\n",          "D [o0 c o1 d+ d+ d+]4\n",
  };
  for (std::size_t i = 0; song.size() < bytes; ++i) song += kBars[i % 8];
  return song;
}

double secondsOf(const std::function<void()>& work, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];  // the median: steady against a busy machine
}

void runProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The summary line would only clutter the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::perror(argv[0]);
    return;
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "mml-bench";
  std::filesystem::create_directories(folder);
  const std::filesystem::path songFile = folder / "typical.mml";
  const std::string typical = typicalSong(10 * 1024);
  std::ofstream(songFile) << typical;

  const double shell = secondsOf([] { runProgram({"/bin/sh", "-c", "true"}); }, 51);
  const double mmlc = secondsOf([&] { runProgram({TAMBREL_MMLC, songFile.string()}); }, 51);
  const double inProcess =
      secondsOf([&] { tambrel::mml::compileSource(typical, "typical.mml", {}); }, 51);
  std::printf("typical song: %zu bytes\n", typical.size());
  std::printf("  /bin/sh -c true:        %8.3f ms\n", shell * 1e3);
  std::printf("  mmlc typical.mml:       %8.3f ms  (%.2fx the shell; target < 3x)\n", mmlc * 1e3,
              mmlc / shell);
  std::printf("  compile in process:     %8.3f ms\n", inProcess * 1e3);

  const std::string small = typicalSong(100 * 1024);
  const std::string large = typicalSong(1024 * 1024);
  const double smallTime =
      secondsOf([&] { tambrel::mml::compileSource(small, "100k.mml", {}); }, 7);
  const double largeTime = secondsOf([&] { tambrel::mml::compileSource(large, "1m.mml", {}); }, 5);
  const tambrel::mml::CompileResult largeResult = tambrel::mml::compileSource(large, "1m.mml", {});
  std::printf("growth (both too much data for the NES: %s)\n",
              largeResult.hasErrors ? largeResult.diagnostics.front().message.c_str() : "no error");
  std::printf("  100 KB song:            %8.3f ms\n", smallTime * 1e3);
  std::printf("  1 MB song:              %8.3f ms  (%.2fx the 100 KB song; target <= 12x)\n",
              largeTime * 1e3, largeTime / smallTime);

  std::filesystem::remove_all(folder);
  const bool met = mmlc < 3 * shell && largeTime <= 12 * smallTime;
  std::printf("%s\n", met ? "targets met" : "targets MISSED");
  return met ? 0 : 1;
}
