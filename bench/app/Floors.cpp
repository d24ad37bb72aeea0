#include "Floors.hpp"

#include <QCoreApplication>
#include <QPlainTextEdit>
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
  if (std::fread(bytes.data(), 1, bytes.size(), input.stream) != bytes.size())
    throw std::runtime_error("short fread of " + file.string());
  input.close();
  showPlainText(view, QString::fromUtf8(bytes));
}

void fwriteNewFile(const std::filesystem::path& file, const std::string& bytes) {
  CFile output(file, "w");
  if (std::fwrite(bytes.data(), bytes.size(), 1, output.stream) != 1)
    throw std::system_error(errno, std::generic_category(), "fwrite " + file.string());
  output.close();
}

}  // namespace tambrel::bench
