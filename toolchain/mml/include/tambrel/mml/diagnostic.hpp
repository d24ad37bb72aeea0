#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tambrel::mml {

struct Location {
  int line = 0;    // from 1; 0 for a problem with the file as a whole
  int column = 0;  // from 1, counted in characters
};

enum class Severity { Warning, Error };

// What brought a problem's line in: an `#INCLUDE` or a phrase's use.
struct DiagnosticContext {
  enum class Cause : std::uint8_t { Include, PhraseUse };
  std::string file;
  Location location;
  Cause cause = Cause::Include;
};

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;
  Location location;
  std::string message;  // lower case, without the location
  // The include or phrase use that brought the line in, then what brought
  // that in, out to the song's own file; empty for a line of the song itself.
  std::vector<DiagnosticContext> context;
};

// The problems that every stage appends to; read them back in source order.
// Only the first kMaxReported in source order are kept, each once: a command
// inside a repeat, or on a line naming several channels, is checked at every
// use, and a hostile song may bring millions of problems.
class Diagnostics {
 public:
  static constexpr std::size_t kMaxReported = 50;

  explicit Diagnostics(std::string file) : file_(std::move(file)) {}

  void error(Location location, std::string message);
  void warning(Location location, std::string message);

  // The same for a message met on every note's path, which a hostile or
  // broken song meets there millions of times: it counts all the same, but
  // its text is made only when it may be kept.
  template <std::invocable MakeMessage>
  void error(Location location, MakeMessage&& makeMessage) {
    if (pastTheKept(location)) {
      ++errorCount_;
      return;
    }
    error(location, std::string(makeMessage()));
  }

  bool hasErrors() const { return errorCount_ > 0; }

  // In source order, each problem once, at most kMaxReported of them.
  std::vector<Diagnostic> inSourceOrder() const;

 private:
  void add(Diagnostic diagnostic);
  // Whether a problem at `location` comes after every one kept, with all
  // kMaxReported of them kept: it would be dropped, whatever its text.
  bool pastTheKept(Location location) const;

  struct SourceOrder {
    bool operator()(const Diagnostic& a, const Diagnostic& b) const;
  };

  std::string file_;
  std::set<Diagnostic, SourceOrder> entries_;
  std::size_t errorCount_ = 0;
};

}  // namespace tambrel::mml
