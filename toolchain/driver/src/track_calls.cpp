#include "track_calls.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <tuple>

#include "byte_code.hpp"
#include "track_commands.hpp"

namespace tambrel::driver {

namespace bc = byte_code;

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kCallBytes = 3;
constexpr std::size_t kReturnBytes = 1;
// A key that no other command has: its bytes are never part of a call.
constexpr std::uint64_t kUniqueKey = std::uint64_t(1) << 63;

// Every command of every track, in one sequence. A command's key tells it
// apart by its bytes and their count, a loop's by its passes and the
// commands back to its run's start: the same loop wherever it stands.
struct Commands {
  std::vector<std::size_t> trackFirst;  // each track's first command, and the end
  std::vector<std::size_t> track, offset, size;
  std::vector<std::uint64_t> keys;
  std::vector<std::size_t> bytesBefore;  // in the whole sequence, and its end
  std::vector<std::size_t> loopStart;    // at a loop: its run's first command
  std::vector<std::size_t> loopTargets;  // each track's, kNone: none
  // A call from each command ends no later than this: at its track's end,
  // at the loop target that follows it and, inside a loop's run, at the
  // loop itself.
  std::vector<std::size_t> limit;
  std::vector<std::size_t> runFrom;  // at a command of a loop's run (not the loop): its start
};

Commands commandsOf(const std::vector<LoopedTrack>& tracks) {
  Commands c;
  c.bytesBefore.push_back(0);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const std::vector<std::uint8_t>& bytes = tracks[t].bytes;
    const std::size_t first = c.keys.size();
    c.trackFirst.push_back(first);
    std::vector<std::size_t> at;  // this track's command offsets
    for (std::size_t offset = 0; offset < bytes.size(); offset += commandSize(bytes, offset)) {
      at.push_back(offset);
    }
    c.loopTargets.push_back(kNone);
    for (std::size_t i = 0; i < at.size(); ++i) {
      const std::size_t offset = at[i];
      const std::size_t size = commandSize(bytes, offset);
      const std::uint8_t op = bytes[offset];
      std::uint64_t key = size;
      std::size_t start = kNone;
      if (op == bc::kLoop) {
        const std::size_t target = bytes[offset + 2] | bytes[offset + 3] << 8;
        start = first + std::size_t(std::lower_bound(at.begin(), at.end(), target) - at.begin());
        key = key << 24 | std::uint64_t(op) << 16 | std::uint64_t(bytes[offset + 1]) << 8;
        key = key << 16 | (first + i - start);
      } else {
        for (std::size_t b = 0; b < size; ++b) key = key << 8 | bytes[offset + b];
      }
      // The end is never called: it would never return.
      if (!tracks[t].mayCall || op == bc::kEnd) key = kUniqueKey | c.keys.size();
      if (tracks[t].loopTarget == offset) c.loopTargets.back() = first + i;
      c.track.push_back(t);
      c.offset.push_back(offset);
      c.size.push_back(size);
      c.keys.push_back(key);
      c.loopStart.push_back(start);
      c.bytesBefore.push_back(c.bytesBefore.back() + size);
    }
  }
  const std::size_t count = c.keys.size();
  c.trackFirst.push_back(count);
  c.limit.resize(count);
  c.runFrom.assign(count, kNone);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    std::size_t next = c.trackFirst[t + 1];
    for (std::size_t i = next; i-- > c.trackFirst[t];) {
      c.limit[i] = next;
      if (c.loopTargets[t] == i) next = i;
    }
  }
  for (std::size_t e = 0; e < count; ++e) {
    const std::size_t s = c.loopStart[e];
    if (s == kNone) continue;
    for (std::size_t i = s; i < e; ++i) c.runFrom[i] = s;
    for (std::size_t i = s + 1; i <= e; ++i) c.limit[i] = std::min(c.limit[i], e);
  }
  return c;
}

// The suffixes of `s` (each value below s.size()) in order, by prefix
// doubling with counting sorts.
std::vector<std::size_t> suffixArray(const std::vector<std::size_t>& s) {
  const std::size_t n = s.size();
  std::vector<std::size_t> sa(n), rank(s), next(n), count(n + 1, 0);
  for (const std::size_t value : s) ++count[value];
  std::partial_sum(count.begin(), count.end(), count.begin());
  for (std::size_t i = n; i-- > 0;) sa[--count[s[i]]] = i;
  for (std::size_t k = 1; k < n; k <<= 1) {
    // By the ranks k on, then stably by the ranks here.
    std::size_t p = 0;
    for (std::size_t i = n - k; i < n; ++i) next[p++] = i;
    for (const std::size_t i : sa) {
      if (i >= k) next[p++] = i - k;
    }
    std::fill(count.begin(), count.end(), 0);
    for (const std::size_t r : rank) ++count[r];
    std::partial_sum(count.begin(), count.end(), count.begin());
    for (std::size_t i = n; i-- > 0;) sa[--count[rank[next[i]]]] = next[i];
    const auto second = [&](std::size_t i) { return i + k < n ? rank[i + k] : kNone; };
    next[sa[0]] = 0;
    for (std::size_t i = 1; i < n; ++i) {
      const bool same = rank[sa[i]] == rank[sa[i - 1]] && second(sa[i]) == second(sa[i - 1]);
      next[sa[i]] = next[sa[i - 1]] + (same ? 0 : 1);
    }
    rank.swap(next);
    if (rank[sa[n - 1]] == n - 1) break;
  }
  return sa;
}

// lcp[i]: the commands that suffixes sa[i - 1] and sa[i] share (Kasai).
std::vector<std::size_t> commonPrefixes(const std::vector<std::size_t>& s,
                                        const std::vector<std::size_t>& sa) {
  const std::size_t n = s.size();
  std::vector<std::size_t> rank(n), lcp(n, 0);
  for (std::size_t i = 0; i < n; ++i) rank[sa[i]] = i;
  for (std::size_t i = 0, h = 0; i < n; ++i) {
    if (rank[i] == 0) {
      h = 0;
      continue;
    }
    const std::size_t j = sa[rank[i] - 1];
    while (i + h < n && j + h < n && s[i + h] == s[j + h]) ++h;
    lcp[rank[i]] = h;
    if (h > 0) --h;
  }
  return lcp;
}

// The places that share their first `length` commands: sa[first, last].
struct Repeat {
  std::size_t length, first, last;
};

struct Choice {
  std::size_t saving = 0, length = 0;
  std::vector<std::size_t> places;
};

std::size_t savingOf(std::size_t bytes, std::size_t uses) {
  const std::size_t kept = uses * kCallBytes + bytes + kReturnBytes;
  return uses * bytes > kept ? uses * bytes - kept : 0;
}

class CallSearch {
 public:
  explicit CallSearch(const Commands& commands) : c_(commands) {}

  // The calls, by body: its length, then the places that call it.
  std::vector<Choice> search() {
    const std::size_t n = c_.keys.size();
    if (n == 0) return {};
    std::vector<std::uint64_t> sorted = c_.keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::size_t> ids(n);
    for (std::size_t i = 0; i < n; ++i) {
      ids[i] =
          std::size_t(std::lower_bound(sorted.begin(), sorted.end(), c_.keys[i]) - sorted.begin());
    }
    sa_ = suffixArray(ids);
    const std::vector<std::size_t> lcp = commonPrefixes(ids, sa_);
    // Every group of suffixes that share a prefix longer than their
    // neighbours share, as its longest common prefix.
    std::vector<Repeat> repeats;
    std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}};  // length, first
    for (std::size_t i = 1; i <= n; ++i) {
      const std::size_t shared = i < n ? lcp[i] : 0;
      std::size_t first = i - 1;
      while (shared < open.back().first) {
        const auto [length, from] = open.back();
        open.pop_back();
        repeats.push_back({length, from, i - 1});
        first = from;
      }
      if (shared > open.back().first) open.emplace_back(shared, first);
    }
    // A group whose places all follow the same command, which a call may
    // start from, is the tail of the group one command to the left: that
    // one saves more.
    const auto extendsLeft = [&](std::size_t at) {
      return at > 0 && c_.track[at - 1] == c_.track[at] && c_.limit[at - 1] > at &&
             c_.loopTargets[c_.track[at]] != at && c_.runFrom[at] != at;
    };
    std::vector<std::size_t> leftChanges(n, 0);  // before each suffix in order
    for (std::size_t i = 1; i < n; ++i) {
      const std::size_t a = sa_[i - 1], b = sa_[i];
      const bool same = extendsLeft(a) && extendsLeft(b) && ids[a - 1] == ids[b - 1];
      leftChanges[i] = leftChanges[i - 1] + (same ? 0 : 1);
    }
    // Greedy by saving, each re-valued when it comes first: savings only
    // shrink as places are taken.
    std::priority_queue<std::pair<std::size_t, std::size_t>> best;
    for (std::size_t r = 0; r < repeats.size(); ++r) {
      const Repeat& repeat = repeats[r];
      if (leftChanges[repeat.last] == leftChanges[repeat.first]) continue;
      const std::size_t at = sa_[repeat.first];
      const std::size_t bytes = c_.bytesBefore[at + repeat.length] - c_.bytesBefore[at];
      const std::size_t bound = savingOf(bytes, repeat.last - repeat.first + 1);
      if (bound > 0) best.emplace(bound, r);
    }
    std::vector<Choice> calls;
    while (!best.empty()) {
      const std::size_t r = best.top().second;
      best.pop();
      Choice choice = valued(repeats[r]);
      if (choice.saving == 0) continue;
      if (!best.empty() && choice.saving < best.top().first) {
        best.emplace(choice.saving, r);
        continue;
      }
      for (const std::size_t place : choice.places) taken_[place] = place + choice.length;
      calls.push_back(std::move(choice));
    }
    return calls;
  }

 private:
  // The commands from `at` that a call may hold, up to `length`.
  std::size_t callable(std::size_t at, std::size_t length) const {
    std::size_t end = std::min(at + length, c_.limit[at]);
    const auto after = taken_.upper_bound(at);
    if (after != taken_.end()) end = std::min(end, after->first);
    if (after != taken_.begin() && std::prev(after)->second > at) return 0;
    // A loop's run that the call enters, it holds whole.
    if (end > at && c_.runFrom[end - 1] != kNone && c_.runFrom[end - 1] > at) {
      end = c_.runFrom[end - 1];
    }
    return end - at;
  }

  // The best call of a prefix of the repeat, at the places that still may.
  Choice valued(const Repeat& repeat) {
    places_.clear();
    for (std::size_t i = repeat.first; i <= repeat.last; ++i) {
      const std::size_t length = callable(sa_[i], repeat.length);
      if (length > 0) places_.emplace_back(sa_[i], length);
    }
    Choice best;
    if (places_.size() < 2) return best;
    std::sort(places_.begin(), places_.end());
    // The longest few lengths: most places fall short of the repeat's
    // length only at a loop target or a call.
    constexpr std::size_t kLengthsTried = 4;
    std::array<std::size_t, kLengthsTried> lengths{};
    for (const auto& place : places_) {
      std::size_t length = place.second;
      for (std::size_t& longer : lengths) {
        if (length == longer) break;
        if (length > longer) std::swap(length, longer);
      }
    }
    for (const std::size_t length : lengths) {
      if (length == 0) break;
      std::size_t uses = 0, end = 0, first = kNone;
      for (const auto& [place, callableLength] : places_) {
        if (callableLength >= length && (uses == 0 || end <= place)) {
          if (uses++ == 0) first = place;
          end = place + length;
        }
      }
      const std::size_t saving =
          savingOf(c_.bytesBefore[first + length] - c_.bytesBefore[first], uses);
      if (saving > best.saving) best = {saving, length, {}};
    }
    if (best.saving == 0) return best;
    std::size_t end = 0;
    for (const auto& [place, callableLength] : places_) {
      if (callableLength >= best.length && (best.places.empty() || end <= place)) {
        best.places.push_back(place);
        end = place + best.length;
      }
    }
    return best;
  }

  const Commands& c_;
  std::vector<std::size_t> sa_;
  std::map<std::size_t, std::size_t> taken_;  // the places called: first command, end
  std::vector<std::pair<std::size_t, std::size_t>> places_;  // place, callable length
};

}  // namespace

CalledTracks withSharedRunsAsCalls(const std::vector<LoopedTrack>& tracks, unsigned address) {
  const Commands c = commandsOf(tracks);
  const std::vector<Choice> calls = CallSearch(c).search();
  const std::size_t count = c.keys.size();
  std::vector<std::size_t> callAt(count, kNone);  // the body that a place calls
  for (std::size_t b = 0; b < calls.size(); ++b) {
    for (const std::size_t place : calls[b].places) callAt[place] = b;
  }
  // Where each command (the first of a call: the call) and each body land.
  std::vector<std::size_t> landing(count, kNone);
  CalledTracks laid;
  std::size_t cursor = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    laid.starts.push_back(cursor);
    for (std::size_t i = c.trackFirst[t]; i < c.trackFirst[t + 1];) {
      landing[i] = cursor;
      if (callAt[i] != kNone) {
        cursor += kCallBytes;
        i += calls[callAt[i]].length;
      } else {
        cursor += c.size[i];
        ++i;
      }
    }
  }
  std::vector<std::size_t> bodyStart(calls.size());
  for (std::size_t b = 0; b < calls.size(); ++b) {
    bodyStart[b] = cursor;
    const std::size_t at = calls[b].places.front();
    cursor += c.bytesBefore[at + calls[b].length] - c.bytesBefore[at] + kReturnBytes;
  }
  laid.bytes.reserve(cursor);
  const auto put = [&](std::size_t i, std::size_t loopTo) {
    const std::vector<std::uint8_t>& bytes = tracks[c.track[i]].bytes;
    const auto from = bytes.begin() + std::ptrdiff_t(c.offset[i]);
    laid.bytes.insert(laid.bytes.end(), from, from + std::ptrdiff_t(c.size[i]));
    if (c.loopStart[i] == kNone) return;
    const std::size_t target = address + loopTo;
    laid.bytes[laid.bytes.size() - 2] = std::uint8_t(target & 0xFF);
    laid.bytes[laid.bytes.size() - 1] = std::uint8_t(target >> 8);
  };
  for (std::size_t i = 0; i < count;) {
    if (callAt[i] != kNone) {
      const std::size_t body = address + bodyStart[callAt[i]];
      laid.bytes.insert(laid.bytes.end(),
                        {bc::kCall, std::uint8_t(body & 0xFF), std::uint8_t(body >> 8)});
      i += calls[callAt[i]].length;
    } else {
      put(i, c.loopStart[i] == kNone ? 0 : landing[c.loopStart[i]]);
      ++i;
    }
  }
  for (std::size_t b = 0; b < calls.size(); ++b) {
    const std::size_t at = calls[b].places.front();
    for (std::size_t i = at; i < at + calls[b].length; ++i) {
      // A loop in a body goes back within it.
      const std::size_t start = c.loopStart[i];
      put(i, start == kNone ? 0 : bodyStart[b] + c.bytesBefore[start] - c.bytesBefore[at]);
    }
    laid.bytes.push_back(bc::kReturn);
  }
  for (const std::size_t target : c.loopTargets) {
    laid.loopTargets.push_back(target == kNone ? std::nullopt
                                               : std::optional<std::size_t>(landing[target]));
  }
  return laid;
}

}  // namespace tambrel::driver
