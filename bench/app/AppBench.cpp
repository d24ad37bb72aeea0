// The program's benchmarks: each measured operation against a floor measured
// in the same run, as medians of several runs. Run by scripts/bench.
// Options: --runs N (7 by default), --only NAME (compile, streams, result,
// load, save, start-up, memory or large).
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "BenchContext.hpp"
#include "Cases.hpp"
#include "LoadedProgram.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace {

// The value given after option, or none.
const char* optionValue(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
  }
  return nullptr;
}

int runsFrom(int argc, char** argv) {
  const char* runs = optionValue(argc, argv, "--runs");
  return runs == nullptr ? 7 : std::max(1, std::atoi(runs));
}

// The cases by the short names that --only takes.
struct Case {
  const char* name;
  std::function<tambrel::bench::Figure()> measure;
};

// The program's windows on the offscreen platform, and a home and settings
// folder of the benchmark's own, so that no user's files are read or written.
void isolate(const std::filesystem::path& folder) {
  const std::filesystem::path home = folder / "home";
  std::filesystem::create_directories(home / ".config");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
}

// The offscreen platform's notices (no raise(), no size hints) would bury the
// table; only real failures are shown.
void showOnlyFailures(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tambrel::bench;
  try {
    const tambrel::testing::TemporaryFolder folder("tambrel-app-bench-");
    isolate(folder.path());
    qInstallMessageHandler(showOnlyFailures);
    QApplication application(argc, argv);
    const BenchContext context{folder.path(),          runsFrom(argc, argv),
                               TAMBREL_STREAM_WRITER,  TAMBREL_MINIMAL_WINDOW,
                               TAMBREL_START_UP_PROBE, TAMBREL_OUTPUT_MEMORY_PROBE};
    LoadedProgram program;
    const std::vector<Case> cases{
        {"compile", [&] { return measureCompileRun(context, program); }},
        {"streams", [&] { return measureStreamCollection(context); }},
        {"result", [&] { return measureResultView(context, program); }},
        {"load", [&] { return measureDocumentLoad(context, program); }},
        {"save", [&] { return measureDocumentSave(context, program); }},
        {"start-up", [&] { return measureStartUp(context); }},
        {"memory", [&] { return measureOutputMemory(context); }},
        {"large", [&] { return measureLargeOutput(context); }},
    };
    const char* only = optionValue(argc, argv, "--only");
    std::vector<Figure> figures;
    for (const Case& measured : cases) {
      if (only == nullptr || std::strcmp(only, measured.name) == 0)
        figures.push_back(measured.measure());
    }
    printReport(figures, context.runs);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tambrel_app_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
