#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tambrel::mml {

struct Location {
  int line = 0;    // from 1; 0 for a problem with the file as a whole
  int column = 0;  // from 1, counted in characters
};

enum class Severity { Warning, Error };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;
  Location location;
  std::string message;  // lower case, without the location
};

// The problems that every stage appends to; read them back in source order.
class Diagnostics {
 public:
  static constexpr std::size_t kMaxReported = 50;

  explicit Diagnostics(std::string file) : file_(std::move(file)) {}

  void error(Location location, std::string message);
  void warning(Location location, std::string message);

  bool hasErrors() const { return errorCount_ > 0; }

  // In source order, each problem once, at most kMaxReported of them.
  std::vector<Diagnostic> inSourceOrder() const;

 private:
  std::string file_;
  std::vector<Diagnostic> entries_;
  std::size_t errorCount_ = 0;
};

}  // namespace tambrel::mml
