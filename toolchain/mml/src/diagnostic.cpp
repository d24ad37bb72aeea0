#include "tambrel/mml/diagnostic.hpp"

#include <algorithm>
#include <tuple>

namespace tambrel::mml {

void Diagnostics::error(Location location, std::string message) {
  entries_.push_back({Severity::Error, file_, location, std::move(message)});
  ++errorCount_;
}

void Diagnostics::warning(Location location, std::string message) {
  entries_.push_back({Severity::Warning, file_, location, std::move(message)});
}

std::vector<Diagnostic> Diagnostics::inSourceOrder() const {
  std::vector<Diagnostic> sorted = entries_;
  const auto key = [](const Diagnostic& d) {
    return std::tie(d.location.line, d.location.column, d.message);
  };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
  // A command on a line that names several channels, or inside a repeat, is
  // checked once for each use; the user needs to hear about it once.
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [&](const Diagnostic& a, const Diagnostic& b) {
                             return key(a) == key(b) && a.severity == b.severity;
                           }),
               sorted.end());
  if (sorted.size() > kMaxReported) sorted.resize(kMaxReported);
  return sorted;
}

}  // namespace tambrel::mml
