/*
 * Gathers errors and warnings sorted by source position and holds on to the first kMaxReported in
 * that order, whatever order they arrive in.
 */
#include "tambrel/mml/diagnostic.hpp"

#include <iterator>
#include <tuple>

namespace tambrel::mml {

bool Diagnostics::SourceOrder::operator()(const Diagnostic& a, const Diagnostic& b) const {
  return std::tie(a.location.line, a.location.column, a.message, a.severity) <
         std::tie(b.location.line, b.location.column, b.message, b.severity);
}

void Diagnostics::error(Location location, std::string message) {
  add({Severity::Error, file_, location, std::move(message), {}});
  // Counts an error even when add drops it, so the count can exceed the errors kept.
  ++errorCount_;
}

void Diagnostics::warning(Location location, std::string message) {
  add({Severity::Warning, file_, location, std::move(message), {}});
}

void Diagnostics::add(Diagnostic diagnostic) {
  // Once full, a newcomer must sort before the last entry, which it then pushes out.
  if (entries_.size() == kMaxReported && !SourceOrder()(diagnostic, *entries_.rbegin())) return;
  entries_.insert(std::move(diagnostic));
  if (entries_.size() > kMaxReported) entries_.erase(std::prev(entries_.end()));
}

bool Diagnostics::pastTheKept(Location location) const {
  if (entries_.size() < kMaxReported) return false;
  const Location& last = entries_.rbegin()->location;
  // Strictly after, since at the last entry's own position a message that sorts earlier still gets
  // in.
  return std::tie(location.line, location.column) > std::tie(last.line, last.column);
}

std::vector<Diagnostic> Diagnostics::inSourceOrder() const {
  return {entries_.begin(), entries_.end()};
}

}  // namespace tambrel::mml
