#include "platform/ShellJob.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/JobReaper.hpp"

namespace tambrel::platform {
namespace {

constexpr const char* kShell = "/bin/sh";
constexpr qsizetype kReadChunk = 64 * 1024;

// A pipe whose both ends close on exec, so that only the dup2 into the job's
// standard stream survives there.
struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;

  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeEnd(readEnd);
    closeEnd(writeEnd);
  }
  bool open() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
  }
  int releaseReadEnd() { return std::exchange(readEnd, -1); }
  static void closeEnd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// How the job is set up between fork and exec: its two output streams, and
// every other descriptor closed, whatever flags the rest of the program used.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }

  int prepare(int outputWriteEnd, int errorWriteEnd) {
    if (int error = posix_spawn_file_actions_adddup2(&actions_, outputWriteEnd, STDOUT_FILENO))
      return error;
    if (int error = posix_spawn_file_actions_adddup2(&actions_, errorWriteEnd, STDERR_FILENO))
      return error;
    return posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The job starts with no signal blocked and every signal at its default, so
// that whatever the program itself blocks or ignores, SIGTERM still ends it.
class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

  int prepare() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int error = posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    if (int error = posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

std::string reason(int error) { return std::strerror(error); }

// Appends what one read brings; answers false once the stream has ended.
bool readInto(int fd, QByteArray& buffer) {
  const qsizetype filled = buffer.size();
  buffer.resize(filled + kReadChunk);
  ssize_t count;
  do {
    count = read(fd, buffer.data() + filled, kReadChunk);
  } while (count < 0 && errno == EINTR);
  buffer.resize(filled + (count > 0 ? count : 0));
  return count > 0;
}

}  // namespace

Result<ShellJob> ShellJob::launch(const QString& commandText, const QString& variableName,
                                  const QString& variableValue) {
  JobReaper::sweep();
  Pipe output;
  Pipe error;
  if (!output.open() || !error.open()) return failed(reason(errno));

  SpawnActions actions;
  SpawnAttributes attributes;
  if (int failure = actions.prepare(output.writeEnd, error.writeEnd))
    return failed(reason(failure));
  if (int failure = attributes.prepare()) return failed(reason(failure));

  QByteArray command = commandText.toUtf8();
  QByteArray variable = (variableName + QLatin1Char('=') + variableValue).toUtf8();
  std::array<char*, 4> arguments{const_cast<char*>(kShell), const_cast<char*>("-c"), command.data(),
                                 nullptr};
  std::array<char*, 2> environment{variable.data(), nullptr};

  pid_t pid = -1;
  if (int failure = posix_spawn(&pid, kShell, actions.get(), attributes.get(), arguments.data(),
                                environment.data())) {
    return failed(reason(failure));
  }
  // The job holds the write ends now; ours must go, or the streams never end.
  return ShellJob(pid, output.releaseReadEnd(), error.releaseReadEnd());
}

ShellJob::ShellJob(ShellJob&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      outputFd_(std::exchange(other.outputFd_, -1)),
      errorFd_(std::exchange(other.errorFd_, -1)) {}

ShellJob::~ShellJob() {
  terminate();
  closeStreams();
}

CollectedStreams ShellJob::collectStreams() {
  CollectedStreams streams;
  std::array<pollfd, 2> watched{pollfd{outputFd_, POLLIN, 0}, pollfd{errorFd_, POLLIN, 0}};
  std::array<QByteArray*, 2> buffers{&streams.output, &streams.error};
  // A negative descriptor is one that poll skips: the stream has ended.
  auto open = [&] { return watched[0].fd >= 0 || watched[1].fd >= 0; };
  while (open()) {
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      if (!readInto(watched[i].fd, *buffers[i])) watched[i].fd = -1;
    }
  }
  closeStreams();
  return streams;
}

void ShellJob::terminate() {
  if (pid_ < 0) return;
  const pid_t pid = std::exchange(pid_, -1);
  pid_t answer;
  do {
    answer = waitpid(pid, nullptr, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  if (answer != 0) return;
  kill(pid, SIGTERM);
  JobReaper::adopt(pid);
}

void ShellJob::closeStreams() {
  Pipe::closeEnd(outputFd_);
  Pipe::closeEnd(errorFd_);
}

}  // namespace tambrel::platform
