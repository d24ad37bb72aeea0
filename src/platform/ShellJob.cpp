#include "platform/ShellJob.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <algorithm>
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
// Reading from the event loop lets it paint and take input at least this often...
constexpr std::chrono::milliseconds kReadSlice{8};
// ...and hands back to it as soon as nothing has arrived for this long.
constexpr std::chrono::milliseconds kReadPause{1};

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

JobStatus statusFrom(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return {JobStatus::Kind::KilledBySignal, WTERMSIG(waitStatus)};
  return {JobStatus::Kind::Exited, WEXITSTATUS(waitStatus)};
}

}  // namespace

void appendToStream(QByteArray& stream, QByteArrayView bytes) {
  const qsizetype end = stream.size();
  // resize grows the buffer by realloc, which moves no bytes for a large one.
  stream.resize(end + bytes.size());
  std::memcpy(stream.data() + end, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// The read ends of the job's two pipes, read from the event loop once asked.
struct ShellJob::Streams {
  struct Stream {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> watcher;
    std::function<void(QByteArrayView)> receiver;
  };

  Streams(int outputFd, int errorFd) {
    streams[0].fd = outputFd;
    streams[1].fd = errorFd;
  }
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;
  ~Streams() { closeAll(); }

  void receive(StreamReceivers receivers) {
    streams[0].receiver = std::move(receivers.output);
    streams[1].receiver = std::move(receivers.error);
    ended = std::move(receivers.ended);
    chunk.resize(kReadChunk);
  }

  void watch() {
    for (Stream& stream : streams) {
      if (stream.fd < 0) continue;
      // A wake-up with nothing to read must never hold up the event loop.
      fcntl(stream.fd, F_SETFL, fcntl(stream.fd, F_GETFL) | O_NONBLOCK);
      stream.watcher = std::make_unique<QSocketNotifier>(stream.fd, QSocketNotifier::Read);
      // A wake-up of the event loop costs far more than a read: once woken,
      // what keeps arriving is read here for a while.
      QObject::connect(stream.watcher.get(), &QSocketNotifier::activated, stream.watcher.get(),
                       [this] { readWithin(kReadSlice, kReadPause, {}); });
    }
  }

  // Reads as bytes arrive on either stream, for at most limit, until none has
  // arrived for pause, and until enough says so. Answers whether both streams
  // have ended.
  bool readWithin(std::chrono::milliseconds limit, std::chrono::milliseconds pause,
                  const std::function<bool()>& enough) {
    const QDeadlineTimer deadline(limit);
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
      // A job that writes without end must not keep the reading here.
      if (deadline.hasExpired() || (enough && enough())) return false;
      // A negative descriptor is one that poll skips: the stream has ended.
      std::array<pollfd, 2> watched{pollfd{streams[0].fd, POLLIN, 0},
                                    pollfd{streams[1].fd, POLLIN, 0}};
      const auto wait = std::min(deadline.remainingTime(), static_cast<qint64>(pause.count()));
      const int ready = poll(watched.data(), watched.size(), static_cast<int>(wait));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      for (std::size_t i = 0; i < watched.size(); ++i) {
        if (watched[i].revents != 0 && streams[i].fd >= 0) read(streams[i]);
      }
    }
    return true;
  }

  // Hands what one read brings to the stream's receiver; at its end, closes it.
  void read(Stream& stream) {
    ssize_t count;
    do {
      count = ::read(stream.fd, chunk.data(), kReadChunk);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count > 0) {
      stream.receiver(QByteArrayView(chunk.constData(), count));
      return;
    }
    close(stream);
    if (streams[0].fd < 0 && streams[1].fd < 0) ended();
  }

  static void close(Stream& stream) {
    if (stream.watcher) stream.watcher->setEnabled(false);
    Pipe::closeEnd(stream.fd);
  }
  void closeAll() {
    for (Stream& stream : streams) close(stream);
  }

  std::array<Stream, 2> streams;
  std::function<void()> ended;
  QByteArray chunk;
};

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
  return ShellJob(pid, std::make_unique<Streams>(output.releaseReadEnd(), error.releaseReadEnd()));
}

ShellJob::ShellJob(pid_t pid, std::unique_ptr<Streams> streams)
    : pid_(pid), streams_(std::move(streams)) {}

ShellJob::ShellJob(ShellJob&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), streams_(std::move(other.streams_)) {}

ShellJob::~ShellJob() { terminate(); }

void ShellJob::readStreams(StreamReceivers receivers) {
  streams_->receive(std::move(receivers));
  streams_->watch();
}

bool ShellJob::readWithoutEventLoop(StreamReceivers receivers, std::chrono::milliseconds limit,
                                    const std::function<bool()>& enough) {
  streams_->receive(std::move(receivers));
  // Most jobs are over at once: the event loop's watchers, and the wake-ups
  // of the loop that making them costs, are made only for the others.
  if (streams_->readWithin(limit, limit, enough)) return true;
  streams_->watch();
  return false;
}

void ShellJob::stopReading() { streams_->closeAll(); }

void ShellJob::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ < 0) return;
  // Most jobs have exited by the time their streams' end is read: asked
  // without reaping, one call answers that.
  siginfo_t exited{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &exited, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      exited.si_pid == pid_) {
    return;
  }
  // Through syscall: this C library's <sys/pidfd.h> lacks C linkage for C++.
  // The descriptor becomes readable once the job has exited.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0) return;
  const QDeadlineTimer deadline(limit);
  pollfd ended{pidfd, POLLIN, 0};
  while (poll(&ended, 1, static_cast<int>(deadline.remainingTime())) < 0 && errno == EINTR) {
  }
  close(pidfd);
}

std::optional<JobStatus> ShellJob::terminate() {
  if (pid_ < 0) return std::nullopt;
  const pid_t pid = std::exchange(pid_, -1);
  int status = 0;
  pid_t answer;
  do {
    answer = waitpid(pid, &status, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  if (answer == pid) return statusFrom(status);
  if (answer < 0) return std::nullopt;
  kill(pid, SIGTERM);
  JobReaper::adopt(pid);
  return std::nullopt;
}

}  // namespace tambrel::platform
