/*
 * Does the bare work that the program's operations are compared with, using plain system, C
 * library and Qt calls. The shell floors read a child's output to its end and only then wait for
 * it, since a child stuck on a full pipe would never exit. The file floors go through a synced
 * temporary or a single C stream, and the view floor hands its text to Qt and runs one turn of the
 * event loop.
 */
#include "Floors.hpp"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "ChildProcess.hpp"

namespace tambrel::bench {
namespace {

// An open C stream, closed when it goes.
struct CFile {
  std::FILE* stream;
  CFile(const std::filesystem::path& file, const char* mode)
      : stream(std::fopen(file.c_str(), mode)) {
    if (stream == nullptr)
      throw std::system_error(errno, std::generic_category(), "fopen " + file.string());
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() {
    if (stream != nullptr) std::fclose(stream);
  }
  // Buffered data may fail only when it is flushed here, which the destructor could not report.
  // The stream is cleared before the throw, so that the destructor does not close it a second
  // time.
  void close() {
    const int result = std::fclose(stream);
    stream = nullptr;
    if (result != 0) throw std::system_error(errno, std::generic_category(), "fclose");
  }
};

}  // namespace

void runShellAndWait(const std::string& command) {
  ChildProcess child(shellArguments(command), compileEnvironment());
  child.drainOutput();
  child.wait();
}

long long drainShellOutput(const std::string& command) {
  ChildProcess child(shellArguments(command), compileEnvironment());
  const long long bytes = child.drainOutput();
  child.wait();
  return bytes;
}

std::string shellOutput(const std::string& command) {
  ChildProcess child(shellArguments(command), compileEnvironment());
  std::string output = child.readOutput();
  child.wait();
  return output;
}

// Both pipes are served as data comes. Reading one to its end first could hang, with the child
// blocked on the other once that was full.
std::pair<std::size_t, std::size_t> collectShellStreams(const std::string& command) {
  ChildProcess child(shellArguments(command), compileEnvironment(), StandardError::Piped);
  std::array<std::string, 2> kept;
  std::array<pollfd, 2> streams{pollfd{child.output(), POLLIN, 0},
                                pollfd{child.error(), POLLIN, 0}};
  std::array<char, 64 * 1024> buffer{};
  int open = 2;
  while (open > 0) {
    if (::poll(streams.data(), streams.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      // Any event leads to a read, a hang-up included: what is left in the pipe comes first, and
      // then a count of 0.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      const ssize_t count = ::read(streams[i].fd, buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // poll passes over a negative descriptor, so a finished stream no longer wakes it. The
        // real descriptor stays with child, which closes it.
        streams[i].fd = -1;
        --open;
        continue;
      }
      kept[i].append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
  child.wait();
  return {kept[0].size(), kept[1].size()};
}

void replaceFileSafely(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stands beside the file because rename works only within one file system.
  const std::filesystem::path temporary = file.string() + ".floor-XXXXXX";
  std::string name = temporary.string();
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
  // A write that took only part of the bytes counts as a failure.
  const bool written =
      ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool synced = ::fsync(descriptor) == 0;
  // The close comes first, so that it happens whatever failed before it; the rename comes last and
  // is reached only when the data is written and synced, so the old file stays until then.
  if (::close(descriptor) != 0 || !written || !synced || ::rename(name.c_str(), file.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "safe write of " + file.string());
}

void showPlainText(QPlainTextEdit& view, const QString& text) {
  view.setPlainText(text);
  QCoreApplication::processEvents();
}

void freadAndShow(const std::filesystem::path& file, QPlainTextEdit& view) {
  CFile input(file, "r");
  std::fseek(input.stream, 0, SEEK_END);
  const long size = std::ftell(input.stream);
  std::rewind(input.stream);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // With items of one byte the answer is a count of bytes, and an empty file passes as 0 of 0.
  if (std::fread(bytes.data(), 1, bytes.size(), input.stream) != bytes.size())
    throw std::runtime_error("short fread of " + file.string());
  // Closed before the text is shown, so that the file is not held open during the layout.
  input.close();
  showPlainText(view, QString::fromUtf8(bytes));
}

void fwriteNewFile(const std::filesystem::path& file, const std::string& bytes) {
  CFile output(file, "w");
  if (std::fwrite(bytes.data(), bytes.size(), 1, output.stream) != 1)
    throw std::system_error(errno, std::generic_category(), "fwrite " + file.string());
  // The explicit close lets a failed last flush throw instead of going unnoticed.
  output.close();
}

}  // namespace tambrel::bench
