/*
 * Runs a PulseAudio daemon of its own with a null sink, and points this process's PULSE_SERVER at
 * it while the object lives. The constructor makes the folders, starts the daemon and returns only
 * once its socket accepts connections. The variable belongs to the whole process, so two of these
 * objects at once would overwrite each other's address.
 */
#include "tambrel/testing/pulse_audio_server.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"

namespace tambrel::testing {

namespace {

// Tries a real connection, since a socket file can exist before anyone listens on it.
bool accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts out zeroed, so copying at most one byte less than the field keeps the
  // terminator.
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

PulseAudioServer::PulseAudioServer() : folder_("tambrel-pulse-") {
  const std::string runtime = (folder_ / "runtime").string();
  const std::string home = (folder_ / "home").string();
  mkdir(runtime.c_str(), 0700);
  mkdir(home.c_str(), 0700);
  const std::string socketPath = runtime + "/native";
  address_ = "unix:" + socketPath;
  const int logFd = open((folder_ / "daemon.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  // As root (here and in CI) the daemon runs as a per-user one with a
  // warning; without a session bus, realtime scheduling or a pid file it
  // needs nothing of the machine's. Anonymous access spares the cookie.
  pid_ = spawnTiedToParent(
      {"pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "--disallow-exit",
       "-n", "--use-pid-file=false", "--realtime=false", "--high-priority=false",
       "--disable-shm=true", "--log-target=stderr", "--log-level=notice",
       "--load=module-null-sink sink_name=" + std::string(kSinkName) +
           " rate=" + std::to_string(kSampleRate),
       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath},
      {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime}, logFd, logFd);
  close(logFd);
  try {
    // A constructor that throws gets no destructor call, so the daemon has to be ended here.
    waitUntilListening();
  } catch (...) {
    endChild(pid_);
    throw;
  }
  // Set only after the daemon answers, so a failed start leaves the environment alone.
  setenv("PULSE_SERVER", address_.c_str(), 1);
}

PulseAudioServer::~PulseAudioServer() {
  unsetenv("PULSE_SERVER");
  // The folder is a member and goes after this body, once the daemon has been told to end.
  endChild(pid_);
}

void PulseAudioServer::waitUntilListening() {
  const std::string socketPath = address_.substr(std::string("unix:").size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!accepts(socketPath)) {
    // Notices a daemon that died at once instead of waiting out the deadline. This call also reaps
    // it, so pid_ is cleared: the system may give the number to another process.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("pulseaudio exited:\n" + log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("pulseaudio did not start listening:\n" + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Reads the daemon's output afresh on each call; the exceptions above carry it, because the folder
// vanishes with the object.
std::string PulseAudioServer::log() const {
  std::ifstream in(folder_ / "daemon.log");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tambrel::testing
