// Runs one compile whose script writes a large output, in a process of its
// own so that its memory high-water mark is the compile's alone, and lets the
// event loop run until nothing is left to do, work put off for later included.
// Prints the resident size before the run, the high-water mark after it and
// the length of the text shown, in bytes and characters; then the seconds
// from compileBtn to its return, and the longest of them in which the event
// loop did not turn (it could neither paint nor take input).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

// The longest stretch of work between two waits of the event loop, from now
// on: Qt's dispatcher announces each wait before it and wakes after it.
class LongestStretch : public QObject {
 public:
  LongestStretch() : since_(Clock::now()) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { stop(); });
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { start(); });
  }
  double seconds() {
    stop();
    return std::chrono::duration<double>(longest_).count();
  }

 private:
  void start() {
    if (busy_) return;
    busy_ = true;
    since_ = Clock::now();
  }
  void stop() {
    if (!busy_) return;
    busy_ = false;
    longest_ = std::max(longest_, Clock::now() - since_);
  }
  bool busy_ = true;
  Clock::time_point since_;
  Clock::duration longest_{};
};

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
  double compileSeconds = 0;
  double stretchSeconds = 0;
  {
    LongestStretch stretch;
    const Clock::time_point start = Clock::now();
    program.ctrl().compileBtn(nullptr);
    compileSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    stretchSeconds = stretch.seconds();
  }
  tambrel::bench::processEventsUntilIdle();
  const long long peak = statusBytes("VmHWM");
  std::printf(
      "%lld %lld %lld %.6f %.6f\n", before, peak,
      static_cast<long long>(program.ctrl().text.widget()->document()->characterCount() - 1),
      compileSeconds, stretchSeconds);
  return 0;
}
