#include "track_calls.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <queue>
#include <tuple>

#include "byte_code.hpp"
#include "track_commands.hpp"

namespace tambrel::driver {

namespace bc = byte_code;

// Commands are counted in 32 bits: a song has far fewer, and the search's
// arrays take half the memory, which a compile pays for in fresh pages.
using Index = std::uint32_t;

namespace {

constexpr Index kNone = std::numeric_limits<Index>::max();
constexpr Index kCallBytes = 3;
constexpr Index kReturnBytes = 1;
// A key that no other command has: its bytes are never part of a call.
constexpr std::uint64_t kUniqueKey = std::uint64_t(1) << 63;

// Every command of every track, in one sequence. A command's key tells it
// apart by its bytes and their count, a loop's by its passes and the
// commands back to its run's start: the same loop wherever it stands.
struct Commands {
  std::vector<Index> trackFirst;  // each track's first command, and the end
  std::vector<Index> track, offset, size;
  std::vector<std::uint64_t> keys;
  std::vector<Index> bytesBefore;   // in the whole sequence, and its end
  std::vector<Index> eventsBefore;  // likewise: notes and rests
  std::vector<Index> loopStart;     // at a loop: its run's first command
  std::vector<Index> loopTargets;   // each track's, kNone: none
  // A call from each command ends no later than this: at its track's end,
  // at the loop target that follows it and, inside a loop's run, at the
  // loop itself.
  std::vector<Index> limit;
  std::vector<Index> runFrom;  // at a command of a loop's run (not the loop): its start
};

Commands commandsOf(const std::vector<LoopedTrack>& tracks) {
  Commands c;
  c.bytesBefore.push_back(0);
  c.eventsBefore.push_back(0);
  for (Index t = 0; t < tracks.size(); ++t) {
    const std::vector<std::uint8_t>& bytes = tracks[t].bytes;
    const Index first = c.keys.size();
    c.trackFirst.push_back(first);
    std::vector<Index> at;  // this track's command offsets
    for (Index offset = 0; offset < bytes.size(); offset += commandSize(bytes, offset)) {
      at.push_back(offset);
    }
    c.loopTargets.push_back(kNone);
    for (Index i = 0; i < at.size(); ++i) {
      const Index offset = at[i];
      const Index size = commandSize(bytes, offset);
      const std::uint8_t op = bytes[offset];
      std::uint64_t key = size;
      Index start = kNone;
      if (op == bc::kLoop) {
        const Index target = bytes[offset + 2] | bytes[offset + 3] << 8;
        start = first + Index(std::lower_bound(at.begin(), at.end(), target) - at.begin());
        key = key << 24 | std::uint64_t(op) << 16 | std::uint64_t(bytes[offset + 1]) << 8;
        key = key << 16 | (first + i - start);
      } else {
        for (Index b = 0; b < size; ++b) key = key << 8 | bytes[offset + b];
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
      c.eventsBefore.push_back(c.eventsBefore.back() + (isEvent(op) ? 1 : 0));
    }
  }
  const Index count = c.keys.size();
  c.trackFirst.push_back(count);
  c.limit.resize(count);
  c.runFrom.assign(count, kNone);
  for (Index t = 0; t < tracks.size(); ++t) {
    Index next = c.trackFirst[t + 1];
    for (Index i = next; i-- > c.trackFirst[t];) {
      c.limit[i] = next;
      if (c.loopTargets[t] == i) next = i;
    }
  }
  for (Index e = 0; e < count; ++e) {
    const Index s = c.loopStart[e];
    if (s == kNone) continue;
    for (Index i = s; i < e; ++i) c.runFrom[i] = s;
    for (Index i = s + 1; i <= e; ++i) c.limit[i] = std::min(c.limit[i], e);
  }
  return c;
}

// Each key's number among the distinct keys in their order, the largest in
// `largest`. A song's commands have few distinct keys: they are found by
// hashing, and only they are sorted.
std::vector<Index> idsOf(const std::vector<std::uint64_t>& keys, Index& largest) {
  Index tableSize = 16;
  while (tableSize < 2 * keys.size()) tableSize *= 2;
  std::vector<Index> table(tableSize, kNone);  // a number in `distinct`
  std::vector<std::uint64_t> distinct;
  std::vector<Index> ids(keys.size());
  for (Index i = 0; i < keys.size(); ++i) {
    Index slot = Index((keys[i] * 0x9E3779B97F4A7C15u) >> 32) & (tableSize - 1);
    while (table[slot] != kNone && distinct[table[slot]] != keys[i]) {
      slot = (slot + 1) & (tableSize - 1);
    }
    if (table[slot] == kNone) {
      table[slot] = distinct.size();
      distinct.push_back(keys[i]);
    }
    ids[i] = table[slot];
  }
  std::vector<Index> order(distinct.size());
  for (Index d = 0; d < order.size(); ++d) order[d] = d;
  std::sort(order.begin(), order.end(),
            [&](Index a, Index b) { return distinct[a] < distinct[b]; });
  std::vector<Index> place(distinct.size());
  for (Index r = 0; r < order.size(); ++r) place[order[r]] = r;
  for (Index& id : ids) id = place[id];
  largest = distinct.empty() ? 0 : Index(distinct.size() - 1);
  return ids;
}

// The suffixes of `s` (each value at most `largest`) in order, by induced
// sorting (SA-IS): linear in the commands, where sorting by prefix doubling
// took a pass for every doubling of the song's longest repeat.
std::vector<Index> suffixArray(const std::vector<Index>& s, Index largest) {
  const Index n = s.size();
  if (n == 0) return {};
  if (n == 1) return {0};
  if (n == 2) return s[0] < s[1] ? std::vector<Index>{0, 1} : std::vector<Index>{1, 0};
  // A suffix is S-type when it sorts before the one after it.
  std::vector<std::uint8_t> sType(n, 0);
  for (Index i = n - 1; i-- > 0;) {
    sType[i] = s[i] == s[i + 1] ? sType[i + 1] : std::uint8_t(s[i] < s[i + 1]);
  }
  // Each value's bucket: its L-type suffixes from lStart, its S-type from sStart.
  std::vector<Index> lStart(largest + 2, 0), sStart(largest + 1, 0);
  for (Index i = 0; i < n; ++i) {
    if (sType[i]) {
      ++lStart[s[i] + 1];
    } else {
      ++sStart[s[i]];
    }
  }
  for (Index v = 0; v <= largest; ++v) {
    sStart[v] += lStart[v];
    lStart[v + 1] += sStart[v];
  }
  lStart.pop_back();
  std::vector<Index> sa(n), next(largest + 1);
  // From the leftmost S-type suffixes (LMS) in the order given, the L-type
  // suffixes left to right, then the S-type right to left.
  const auto induce = [&](const std::vector<Index>& lms) {
    std::fill(sa.begin(), sa.end(), kNone);
    next = sStart;
    for (const Index d : lms) sa[next[s[d]]++] = d;
    next = lStart;
    sa[next[s[n - 1]]++] = n - 1;
    for (Index i = 0; i < n; ++i) {
      const Index v = sa[i];
      if (v != kNone && v >= 1 && !sType[v - 1]) sa[next[s[v - 1]]++] = v - 1;
    }
    next = lStart;
    for (Index i = n; i-- > 0;) {
      const Index v = sa[i];
      if (v != kNone && v >= 1 && sType[v - 1]) {
        // An S-type value is below the largest: its bucket ends where the next starts.
        sa[--next[s[v - 1] + 1]] = v - 1;
      }
    }
  };
  std::vector<Index> lmsNumber(n + 1, kNone), lms;
  for (Index i = 1; i < n; ++i) {
    if (!sType[i - 1] && sType[i]) {
      lmsNumber[i] = lms.size();
      lms.push_back(i);
    }
  }
  induce(lms);
  const Index m = lms.size();
  if (m == 0) return sa;
  // Name the LMS substrings in their sorted order, equal ones alike, and
  // sort the LMS suffixes by the string of those names.
  std::vector<Index> sortedLms;
  sortedLms.reserve(m);
  for (const Index v : sa) {
    if (v != kNone && lmsNumber[v] != kNone) sortedLms.push_back(v);
  }
  std::vector<Index> names(m);
  Index name = 0;
  names[lmsNumber[sortedLms[0]]] = 0;
  for (Index i = 1; i < m; ++i) {
    Index l = sortedLms[i - 1], r = sortedLms[i];
    const Index endL = lmsNumber[l] + 1 < m ? lms[lmsNumber[l] + 1] : n;
    const Index endR = lmsNumber[r] + 1 < m ? lms[lmsNumber[r] + 1] : n;
    bool same = endL - l == endR - r;
    if (same) {
      while (l < endL && s[l] == s[r]) {
        ++l;
        ++r;
      }
      same = l < n && r < n && s[l] == s[r];
    }
    if (!same) ++name;
    names[lmsNumber[sortedLms[i]]] = name;
  }
  const std::vector<Index> namesSorted = suffixArray(names, name);
  for (Index i = 0; i < m; ++i) sortedLms[i] = lms[namesSorted[i]];
  induce(sortedLms);
  return sa;
}

// lcp[i]: the commands that suffixes sa[i - 1] and sa[i] share (Kasai).
std::vector<Index> commonPrefixes(const std::vector<Index>& s, const std::vector<Index>& sa) {
  const Index n = s.size();
  std::vector<Index> rank(n), lcp(n, 0);
  for (Index i = 0; i < n; ++i) rank[sa[i]] = i;
  for (Index i = 0, h = 0; i < n; ++i) {
    if (rank[i] == 0) {
      h = 0;
      continue;
    }
    const Index j = sa[rank[i] - 1];
    while (i + h < n && j + h < n && s[i + h] == s[j + h]) ++h;
    lcp[rank[i]] = h;
    if (h > 0) --h;
  }
  return lcp;
}

// The places that share their first `length` commands: sa[first, last].
struct Repeat {
  Index length, first, last;
};

struct Choice {
  Index saving = 0, length = 0;
  std::vector<Index> places;
};

Index savingOf(Index bytes, Index uses) {
  const Index kept = uses * kCallBytes + bytes + kReturnBytes;
  return uses * bytes > kept ? uses * bytes - kept : 0;
}

class CallSearch {
 public:
  explicit CallSearch(const Commands& commands)
      : c_(commands), taken_((commands.keys.size() + 63) / 64, 0) {}

  // The calls, by body: its length, then the places that call it.
  std::vector<Choice> search() {
    const Index n = c_.keys.size();
    if (n == 0) return {};
    Index largest = 0;
    const std::vector<Index> ids = idsOf(c_.keys, largest);
    sa_ = suffixArray(ids, largest);
    const std::vector<Index> lcp = commonPrefixes(ids, sa_);
    // Every group of suffixes that share a prefix longer than their
    // neighbours share, as its longest common prefix.
    std::vector<Repeat> repeats;
    std::vector<std::pair<Index, Index>> open{{0, 0}};  // length, first
    for (Index i = 1; i <= n; ++i) {
      const Index shared = i < n ? lcp[i] : 0;
      Index first = i - 1;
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
    const auto extendsLeft = [&](Index at) {
      return at > 0 && c_.track[at - 1] == c_.track[at] && c_.limit[at - 1] > at &&
             c_.loopTargets[c_.track[at]] != at && c_.runFrom[at] != at;
    };
    std::vector<Index> leftChanges(n, 0);  // before each suffix in order
    for (Index i = 1; i < n; ++i) {
      const Index a = sa_[i - 1], b = sa_[i];
      const bool same = extendsLeft(a) && extendsLeft(b) && ids[a - 1] == ids[b - 1];
      leftChanges[i] = leftChanges[i - 1] + (same ? 0 : 1);
    }
    // Greedy by saving, each re-valued when it comes first: savings only
    // shrink as places are taken.
    std::priority_queue<std::pair<Index, Index>> best;
    for (Index r = 0; r < repeats.size(); ++r) {
      const Repeat& repeat = repeats[r];
      if (leftChanges[repeat.last] == leftChanges[repeat.first]) continue;
      const Index at = sa_[repeat.first];
      const Index bytes = c_.bytesBefore[at + repeat.length] - c_.bytesBefore[at];
      const Index bound = savingOf(bytes, repeat.last - repeat.first + 1);
      if (bound > 0) best.emplace(bound, r);
    }
    std::vector<Choice> calls;
    while (!best.empty()) {
      const Index r = best.top().second;
      best.pop();
      Choice choice = valued(repeats[r]);
      if (choice.saving == 0) continue;
      if (!best.empty() && choice.saving < best.top().first) {
        best.emplace(choice.saving, r);
        continue;
      }
      for (const Index place : choice.places) take(place, place + choice.length);
      calls.push_back(std::move(choice));
    }
    return calls;
  }

 private:
  // The commands from `at` that a call may hold, up to `length`.
  Index callable(Index at, Index length) const {
    if (isTaken(at)) return 0;
    Index end = firstTaken(at + 1, std::min(at + length, c_.limit[at]));
    // A loop's run that the call enters, it holds whole.
    if (end > at && c_.runFrom[end - 1] != kNone && c_.runFrom[end - 1] > at) {
      end = c_.runFrom[end - 1];
    }
    return end - at;
  }

  bool isTaken(Index i) const { return (taken_[i / 64] >> (i % 64) & 1) != 0; }

  // The first command in [from, to) that a call holds, or `to`.
  Index firstTaken(Index from, Index to) const {
    if (from >= to) return to;
    Index word = from / 64;
    std::uint64_t bits = taken_[word] & (~std::uint64_t(0) << (from % 64));
    while (bits == 0) {
      if (++word * 64 >= to) return to;
      bits = taken_[word];
    }
    return std::min(to, word * 64 + Index(std::countr_zero(bits)));
  }

  void take(Index from, Index to) {
    for (Index i = from; i < to; ++i) taken_[i / 64] |= std::uint64_t(1) << (i % 64);
  }

  // The best call of a prefix of the repeat, at the places that still may.
  Choice valued(const Repeat& repeat) {
    places_.clear();
    for (Index i = repeat.first; i <= repeat.last; ++i) {
      const Index length = callable(sa_[i], repeat.length);
      if (length > 0) places_.emplace_back(sa_[i], length);
    }
    Choice best;
    if (places_.size() < 2) return best;
    std::sort(places_.begin(), places_.end());
    // The longest few lengths: most places fall short of the repeat's
    // length only at a loop target or a call.
    constexpr Index kLengthsTried = 4;
    std::array<Index, kLengthsTried> lengths{};
    for (const auto& place : places_) {
      Index length = place.second;
      for (Index& longer : lengths) {
        if (length == longer) break;
        if (length > longer) std::swap(length, longer);
      }
    }
    for (const Index length : lengths) {
      if (length == 0) break;
      // A body of settings alone would cost its call and return on the
      // frame of the note after it, the busiest, to save a few bytes.
      const Index at = places_.front().first;
      if (c_.eventsBefore[at + length] == c_.eventsBefore[at]) continue;
      Index uses = 0, end = 0, first = kNone;
      for (const auto& [place, callableLength] : places_) {
        if (callableLength >= length && (uses == 0 || end <= place)) {
          if (uses++ == 0) first = place;
          end = place + length;
        }
      }
      const Index saving = savingOf(c_.bytesBefore[first + length] - c_.bytesBefore[first], uses);
      if (saving > best.saving) best = {saving, length, {}};
    }
    if (best.saving == 0) return best;
    Index end = 0;
    for (const auto& [place, callableLength] : places_) {
      if (callableLength >= best.length && (best.places.empty() || end <= place)) {
        best.places.push_back(place);
        end = place + best.length;
      }
    }
    return best;
  }

  const Commands& c_;
  std::vector<Index> sa_;
  std::vector<std::uint64_t> taken_;             // the commands that calls hold, a bit each
  std::vector<std::pair<Index, Index>> places_;  // place, callable length
};

}  // namespace

CalledTracks withSharedRunsAsCalls(const std::vector<LoopedTrack>& tracks, unsigned address) {
  const Commands c = commandsOf(tracks);
  const std::vector<Choice> calls = CallSearch(c).search();
  const Index count = c.keys.size();
  std::vector<Index> callAt(count, kNone);  // the body that a place calls
  for (Index b = 0; b < calls.size(); ++b) {
    for (const Index place : calls[b].places) callAt[place] = b;
  }
  // Where each command (the first of a call: the call) and each body land.
  std::vector<Index> landing(count, kNone);
  CalledTracks laid;
  Index cursor = 0;
  for (Index t = 0; t < tracks.size(); ++t) {
    laid.starts.push_back(cursor);
    for (Index i = c.trackFirst[t]; i < c.trackFirst[t + 1];) {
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
  std::vector<Index> bodyStart(calls.size());
  for (Index b = 0; b < calls.size(); ++b) {
    bodyStart[b] = cursor;
    const Index at = calls[b].places.front();
    cursor += c.bytesBefore[at + calls[b].length] - c.bytesBefore[at] + kReturnBytes;
  }
  laid.bytes.reserve(cursor);
  const auto put = [&](Index i, Index loopTo) {
    const std::vector<std::uint8_t>& bytes = tracks[c.track[i]].bytes;
    const auto from = bytes.begin() + std::ptrdiff_t(c.offset[i]);
    laid.bytes.insert(laid.bytes.end(), from, from + std::ptrdiff_t(c.size[i]));
    if (c.loopStart[i] == kNone) return;
    const Index target = address + loopTo;
    laid.bytes[laid.bytes.size() - 2] = std::uint8_t(target & 0xFF);
    laid.bytes[laid.bytes.size() - 1] = std::uint8_t(target >> 8);
  };
  for (Index i = 0; i < count;) {
    if (callAt[i] != kNone) {
      const Index body = address + bodyStart[callAt[i]];
      laid.bytes.insert(laid.bytes.end(),
                        {bc::kCall, std::uint8_t(body & 0xFF), std::uint8_t(body >> 8)});
      i += calls[callAt[i]].length;
    } else {
      put(i, c.loopStart[i] == kNone ? 0 : landing[c.loopStart[i]]);
      ++i;
    }
  }
  for (Index b = 0; b < calls.size(); ++b) {
    const Index at = calls[b].places.front();
    for (Index i = at; i < at + calls[b].length; ++i) {
      // A loop in a body goes back within it.
      const Index start = c.loopStart[i];
      put(i, start == kNone ? 0 : bodyStart[b] + c.bytesBefore[start] - c.bytesBefore[at]);
    }
    laid.bytes.push_back(bc::kReturn);
  }
  for (const Index target : c.loopTargets) {
    laid.loopTargets.push_back(target == kNone ? std::nullopt
                                               : std::optional<Index>(landing[target]));
  }
  return laid;
}

}  // namespace tambrel::driver
