// The program's benchmarks: each measured operation against a floor measured
// in the same run, as medians of several runs. Run by scripts/bench.
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "BenchContext.hpp"
#include "BenchFolder.hpp"
#include "Cases.hpp"
#include "LoadedProgram.hpp"

namespace {

int runsFrom(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return 7;
}

// The program's windows on the offscreen platform, and a home and settings
// folder of the benchmark's own, so that no user's files are read or written.
void isolate(const std::filesystem::path& folder) {
  const std::filesystem::path home = folder / "home";
  std::filesystem::create_directories(home / ".config");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tambrel::bench;
  try {
    const BenchFolder folder;
    isolate(folder.path());
    QApplication application(argc, argv);
    const BenchContext context{folder.path(),          runsFrom(argc, argv),
                               TAMBREL_STREAM_WRITER,  TAMBREL_MINIMAL_WINDOW,
                               TAMBREL_START_UP_PROBE, TAMBREL_OUTPUT_MEMORY_PROBE};
    LoadedProgram program;
    std::vector<Figure> figures;
    figures.push_back(measureCompileRun(context, program));
    figures.push_back(measureStreamCollection(context));
    figures.push_back(measureResultView(context, program));
    figures.push_back(measureDocumentLoad(context, program));
    figures.push_back(measureDocumentSave(context, program));
    figures.push_back(measureStartUp(context));
    figures.push_back(measureOutputMemory(context));
    printReport(figures, context.runs);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tambrel_app_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
