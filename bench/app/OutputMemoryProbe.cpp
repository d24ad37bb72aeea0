// Runs one compile whose script writes a large output, in a process of its
// own so that its memory high-water mark is the compile's alone, and lets the
// event loop run until nothing is left to do, work put off for later included.
// Prints the resident size before the run, the high-water mark after it and
// the length of the text shown, in bytes and characters.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cstdio>
#include <fstream>
#include <string>

#include "EventLoop.hpp"
#include "LoadedProgram.hpp"

namespace {

// A "Vm...:" line of /proc/self/status, in bytes.
long long statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// Starts the high-water mark again from the present resident size.
void resetHighWaterMark() { std::ofstream("/proc/self/clear_refs") << "5\n"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SCRIPT SOURCE\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  tambrel::bench::LoadedProgram program;
  program.useSourceFile(argv[2]);
  program.useScript(argv[1]);
  QCoreApplication::processEvents();

  resetHighWaterMark();
  const long long before = statusBytes("VmRSS");
  program.ctrl().compileBtn(nullptr);
  tambrel::bench::processEventsUntilIdle();
  const long long peak = statusBytes("VmHWM");
  std::printf(
      "%lld %lld %lld\n", before, peak,
      static_cast<long long>(program.ctrl().text.widget()->document()->characterCount() - 1));
  return 0;
}
