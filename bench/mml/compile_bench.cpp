// How fast the MML compiler is: a typical 10 KB song against the cost of
// starting /bin/sh, how compile time and memory grow with the song's size,
// and the time and memory of the costliest small song found. Every compile
// is a fresh mmlc, as the compile job runs it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tambrel/mml/compiler.hpp"
#include "tambrel/testing/temporary_folder.hpp"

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

// The same kind of song written as people write a long one with phrases:
// each bar a phrase of its own, defined in files that the song includes,
// one for every 10 KB, the song's lines using the phrases,
// some phrases using others. Written into `folder` as NAME.mml and the files it includes.
std::string phrasedSong(const std::filesystem::path& folder, const std::string& name,
                        std::size_t bytes) {
  static const char* const kBars[] = {
      "o5 e a >c< b a4 e4",         "o4 a >c e c< a >c e c", "o2 a a >a< a a a >a< a",
      "o5 f a >c d c4.< a8^16 r16", "[o4 f a >c< a]2",       "o2 f4. f8 >f4< f4",
  };
  std::string song = "#TITLE Bench\n@v0 = { 15 13 11 9 8 7 }\nABC t133 l8\n";
  std::string piece;
  int pieces = 0;
  const auto closePiece = [&] {
    const std::string file = name + "-" + std::to_string(pieces++) + ".mml";
    std::ofstream(folder / file) << piece;
    song += "#INCLUDE \"" + file + "\"\n";
    piece.clear();
  };
  std::size_t written = song.size();
  for (int bar = 0; written < bytes; ++bar) {
    const std::string phrase = "$bar" + std::to_string(bar);
    std::string definition = phrase + " = { " + kBars[bar % 6] + " }\n";
    if (bar % 4 == 3)
      definition += "$four" + std::to_string(bar) + " = { $bar" + std::to_string(bar - 1) + " " +
                    phrase + " }\n";
    piece += definition;
    written += definition.size();
    if (piece.size() >= 10 * 1024) closePiece();
    const std::string line = std::string(1, "ABC"[bar % 3]) + " @v0 " +
                             (bar % 4 == 3 ? "$four" + std::to_string(bar) : phrase) + "\n";
    // The uses stand after the file that defines them is included.
    if (piece.empty())
      song += line;
    else
      piece += line;
    written += line.size();
  }
  if (!piece.empty()) closePiece();
  const std::filesystem::path file = folder / (name + ".mml");
  std::ofstream(file) << song;
  return file.string();
}

struct Cost {
  double wall = 0;  // seconds from start to exit
  double cpu = 0;   // seconds of the child's user and system time
  double peakMegabytes = 0;
};

// The costliest song of at most 1 KB found: every channel's repeats unrolled
// up to what an NSF holds, two tempos taking turns, each note with 255 dots,
// so that the exact times need the arbitrary-precision fractions.
std::string hostileSong() {
  const std::string dots(255, '.');
  return "ABCDE o0 [[[[[[[[t1 c1" + dots + " t2 c1" + dots + "]255]255]255]255]255]255]255]255\n";
}

Cost runProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The summary line and the too-much-data error would only clutter the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::perror(argv[0]);
    return {};
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          seconds(usage.ru_utime) + seconds(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) / 1024};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Medians of several programs run in turn, so that a machine busy with other
// work weighs on each alike.
std::vector<Cost> medianCosts(const std::vector<std::vector<std::string>>& programs, int runs) {
  std::vector<std::vector<double>> walls(programs.size()), cpus(programs.size()),
      peaks(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const Cost cost = runProgram(programs[p]);
      walls[p].push_back(cost.wall);
      cpus[p].push_back(cost.cpu);
      peaks[p].push_back(cost.peakMegabytes);
    }
  }
  std::vector<Cost> costs;
  for (std::size_t p = 0; p < programs.size(); ++p)
    costs.push_back({median(walls[p]), median(cpus[p]), median(peaks[p])});
  return costs;
}

// Peak memory in bytes a source byte, from peaks in megabytes.
double bytesPerSourceByte(double megabytes, std::uintmax_t sourceBytes) {
  return megabytes * 1024 * 1024 / static_cast<double>(sourceBytes);
}

}  // namespace

int main() {
  const tambrel::testing::TemporaryFolder folder("mml-bench-");
  const auto write = [&](const std::string& name, std::size_t bytes) {
    const std::filesystem::path file = folder / name;
    std::ofstream(file) << typicalSong(bytes);
    return file.string();
  };
  const std::string typical = write("typical.mml", 10 * 1024);
  const std::string small = write("100k.mml", 100 * 1024);
  const std::string large = write("1m.mml", 1024 * 1024);

  const std::vector<Cost> start = medianCosts(
      {{"/bin/sh", "-c", "true"}, {TAMBREL_MMLC, typical}, {TAMBREL_MMLC, "--version"}}, 301);
  const Cost& shell = start[0];
  const Cost& mmlc = start[1];
  std::printf("typical song (10 KB), medians of 301 runs     wall        cpu\n");
  std::printf("  /bin/sh -c true                         %8.3f ms %8.3f ms\n", shell.wall * 1e3,
              shell.cpu * 1e3);
  std::printf("  mmlc typical.mml                        %8.3f ms %8.3f ms\n", mmlc.wall * 1e3,
              mmlc.cpu * 1e3);
  std::printf("  mmlc --version (its start alone)        %8.3f ms %8.3f ms\n", start[2].wall * 1e3,
              start[2].cpu * 1e3);
  std::printf("  mmlc / sh                               %8.2fx   %8.2fx   (target < 3x)\n",
              mmlc.wall / shell.wall, mmlc.cpu / shell.cpu);

  // mmlc's start is taken out of both sizes, so that only compiling is compared.
  const std::vector<Cost> sizes =
      medianCosts({{TAMBREL_MMLC, "--version"}, {TAMBREL_MMLC, small}, {TAMBREL_MMLC, large}}, 21);
  const double smallTime = sizes[1].wall - sizes[0].wall;
  const double largeTime = sizes[2].wall - sizes[0].wall;
  const tambrel::mml::CompileResult largeResult =
      tambrel::mml::compileSource(typicalSong(1024 * 1024), "1m.mml", {});
  std::printf("growth, medians of 21 runs, mmlc's start taken out; both more than an NSF holds:\n");
  std::printf("  (1 MB: %s)\n",
              largeResult.hasErrors ? largeResult.diagnostics.front().message.c_str() : "no error");
  std::printf("  100 KB song                             %8.3f ms\n", smallTime * 1e3);
  std::printf("  1 MB song                               %8.3f ms   %.2fx   (target <= 12x)\n",
              largeTime * 1e3, largeTime / smallTime);

  // What a source byte costs is the growth from the 100 KB song to the 1 MB
  // one. The peak of a small song is not to be had here: a child started by
  // this process counts this process's pages in its peak, more than mmlc's
  // whole peak at 10 KB (README.md gives that one, taken with time -v).
  const double growth =
      bytesPerSourceByte(sizes[2].peakMegabytes - sizes[1].peakMegabytes,
                         std::filesystem::file_size(large) - std::filesystem::file_size(small));
  std::printf("compile memory, peak RSS in bytes a source byte (medians of 21 runs):\n");
  std::printf("  from the 100 KB song to the 1 MB one    %8.1f   (%.2f to %.2f MB; target <= 20)\n",
              growth, sizes[1].peakMegabytes, sizes[2].peakMegabytes);

  // Measured before anything more is compiled in this process: a child that
  // posix_spawn starts counts the parent's pages in its peak until it execs.
  const std::filesystem::path hostileFile = folder / "hostile.mml";
  std::ofstream(hostileFile) << hostileSong();
  const std::vector<std::vector<std::string>> hostileRun{{TAMBREL_MMLC, hostileFile.string()}};
  const Cost hostile = medianCosts(hostileRun, 5).front();
  const Cost hostilePeak = runProgram(hostileRun.front());
  const std::string phrasedSmall = phrasedSong(folder.path(), "phrased-100k", 100 * 1024);
  const std::string phrasedLarge = phrasedSong(folder.path(), "phrased-1m", 1024 * 1024);
  const std::vector<Cost> phrased = medianCosts(
      {{TAMBREL_MMLC, "--version"}, {TAMBREL_MMLC, phrasedSmall}, {TAMBREL_MMLC, phrasedLarge}},
      21);
  const double phrasedSmallTime = phrased[1].wall - phrased[0].wall;
  const double phrasedLargeTime = phrased[2].wall - phrased[0].wall;
  // Only its first message is kept: the bench's own memory would count in the
  // peak of the programs it starts after.
  const std::string phrasedOutcome = [&] {
    tambrel::mml::CompileOptions inFolder;
    inFolder.sourceDirectory = folder.path();
    std::ifstream text(phrasedLarge);
    const tambrel::mml::CompileResult result = tambrel::mml::compileSource(
        std::string(std::istreambuf_iterator<char>(text), {}), phrasedLarge, inFolder);
    return result.hasErrors ? result.diagnostics.front().message : std::string("no error");
  }();
  std::printf("the same with phrases, in included files of 10 KB, medians of 21 runs:\n");
  std::printf("  (1 MB: %s)\n", phrasedOutcome.c_str());
  std::printf("  100 KB of phrases and includes          %8.3f ms\n", phrasedSmallTime * 1e3);
  std::printf("  1 MB of phrases and includes            %8.3f ms   %.2fx   (target <= 12x)\n",
              phrasedLargeTime * 1e3, phrasedLargeTime / phrasedSmallTime);

  std::printf("worst song of at most 1 KB found (%zu bytes), median of 5 runs:\n",
              hostileSong().size());
  std::printf(
      "  mmlc hostile.mml                        %8.3f ms %8.1f MB   (target <= 500 ms, "
      "<= 100 MB)\n",
      hostile.wall * 1e3, hostilePeak.peakMegabytes);

  const bool met = mmlc.wall < 3 * shell.wall && largeTime <= 12 * smallTime && growth <= 20 &&
                   phrasedLargeTime <= 12 * phrasedSmallTime && hostile.wall <= 0.5 &&
                   hostilePeak.peakMegabytes <= 100;
  std::printf("%s\n", met ? "targets met" : "targets MISSED");
  return met ? 0 : 1;
}
