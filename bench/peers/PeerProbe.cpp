// Starts an editor and watches it from outside: the time until a window of
// its process is mapped on the X display, the time until it is idle after
// that, its CPU time and its peak resident memory then. Prints one line,
// "mapped_ms idle_ms cpu_ms peak_kib", and ends the editor.
//
// Idle: for kIdleFor no sample of its threads' CPU time (schedstat,
// nanoseconds) grew by more than kBusyPerSample; the moment is the last
// sample that did. A blinking caret costs less than that.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSampleEvery = std::chrono::milliseconds(5);
constexpr auto kIdleFor = std::chrono::milliseconds(300);
constexpr long long kBusyPerSample = 500'000;  // ns of CPU within one sample
constexpr auto kGiveUpAfter = std::chrono::seconds(180);

// A window may go away between the listing and the look at it; Xlib's own
// handler would end the probe for that.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Whether a viewable window at or below window belongs to process pid.
bool hasMappedWindow(Display* display, Window window, pid_t pid, int depth) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (property != None &&
        XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &value) == Success &&
        value != nullptr) {
      const bool ours =
          count == 1 && *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid);
      XFree(value);
      if (ours) return true;
    }
  }
  if (depth == 0) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i)
    found = hasMappedWindow(display, children[i], pid, depth - 1);
  if (children != nullptr) XFree(children);
  return found;
}

// The CPU time of all of the process's threads so far, in nanoseconds.
long long cpuNanoseconds(pid_t pid) {
  long long total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long onCpu = 0;
    if (stat >> onCpu) total += onCpu;
  }
  return total;
}

long long peakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  XSetErrorHandler(ignoreXError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bench_peer_probe: no X display\n");
    return 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const Clock::time_point start = Clock::now();
  const int failure = ::posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::fprintf(stderr, "bench_peer_probe: cannot start %s\n", argv[1]);
    return 1;
  }

  std::optional<Clock::time_point> mapped;
  Clock::time_point lastBusy = start;
  long long cpu = cpuNanoseconds(pid);
  bool ended = false;
  for (;;) {
    std::this_thread::sleep_for(kSampleEvery);
    const Clock::time_point now = Clock::now();
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    const long long nowCpu = cpuNanoseconds(pid);
    if (nowCpu - cpu > kBusyPerSample) lastBusy = now;
    cpu = nowCpu;
    if (!mapped && hasMappedWindow(display, DefaultRootWindow(display), pid, 3)) mapped = now;
    if (mapped && now - lastBusy >= kIdleFor) break;
    if (now - start > kGiveUpAfter) break;
  }
  const Clock::time_point idle = std::max(lastBusy, mapped.value_or(lastBusy));
  const long long peak = ended ? -1 : peakKib(pid);
  const bool gaveUp = !ended && Clock::now() - start > kGiveUpAfter;
  if (!ended) {
    ::kill(pid, SIGTERM);
    for (int tries = 0; tries < 200 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  XCloseDisplay(display);
  if (ended || !mapped || gaveUp) {
    std::fprintf(stderr, "bench_peer_probe: %s %s\n", argv[1],
                 ended     ? "ended by itself"
                 : !mapped ? "mapped no window"
                           : "was not idle in time");
    return 1;
  }
  std::printf("%.1f %.1f %.1f %lld\n", millisecondsBetween(start, *mapped),
              millisecondsBetween(start, idle), static_cast<double>(cpu) / 1e6, peak);
  return 0;
}
