#include "track_commands.hpp"

#include <algorithm>

#include "byte_code.hpp"

namespace tambrel::driver {

namespace bc = byte_code;

std::size_t commandSize(const std::vector<std::uint8_t>& track, std::size_t at) {
  const std::uint8_t op = track[at];
  if (op == bc::kLoop) return 4;
  if (op == bc::kSlide) return track[at + 1] == 0 ? 2 : 6;
  if (op == bc::kArpeggioNote) return 2;
  if (op == bc::kCall) return 3;
  if (op < 0x81 || op >= 0x90) return 1;
  switch (op) {
    case 0x81:
    case 0x83:
    case 0x88:
    case 0x8C:
    case 0x8D:
      return 2;
    case 0x82:
    case 0x84:
    case 0x85:
    case 0x8A:
    case 0x8F:
      return 3;
    case 0x8B:
      return 5;
    case 0x8E:
      switch (track[at + 1]) {
        case bc::kVibrato:
          return 4;
        default:
          return 3;
      }
    default:
      return 1;
  }
}

namespace {

constexpr std::size_t kLoopBytes = 4;
constexpr std::size_t kLongestBody = 256;  // commands; longer repeats stay as they are
constexpr std::size_t kMostPasses = 256;

// A track's commands (its notes and rests among them), each told apart by
// its key: its bytes (at most 7) and their count. A loop may start and end
// between any two: the driver reads a run of commands the same however it
// reaches them.
struct Commands {
  std::vector<std::size_t> starts;  // offsets into the track, and its end
  std::vector<std::uint64_t> keys;
};

Commands commandsOf(const std::vector<std::uint8_t>& track, std::size_t from, std::size_t to) {
  Commands commands;
  commands.starts.reserve(to - from + 1);
  commands.keys.reserve(to - from);
  for (std::size_t at = from; at < to;) {
    const std::size_t size = commandSize(track, at);
    std::uint64_t key = size;
    for (std::size_t i = 0; i < size; ++i) key = key << 8 | track[at + i];
    commands.starts.push_back(at);
    commands.keys.push_back(key);
    at += size;
  }
  commands.starts.push_back(to);
  return commands;
}

// The lengths and gates in force, as the length and gate commands set them;
// none: unknown.
struct Timing {
  std::optional<unsigned> length, gate;
  std::optional<bool> full;
  bool operator==(const Timing&) const = default;
};

bool setsTiming(std::uint8_t op) {
  return (op >= bc::kLength8 && op <= bc::kGate16) || op == bc::kFullGate ||
         (op > bc::kShortLength && op <= bc::kShortLength + bc::kShortLengthMax);
}

// What the command at `at` sets, set in `timing`.
void applyCommand(Timing& timing, const std::vector<std::uint8_t>& track, std::size_t at) {
  const std::uint8_t op = track[at];
  if (!setsTiming(op)) return;
  if (op == bc::kLength8 || op == bc::kLength16) {
    timing.length = track[at + 1] | (op == bc::kLength16 ? track[at + 2] << 8 : 0);
  } else if (op == bc::kGate8 || op == bc::kGate16) {
    timing.gate = track[at + 1] | (op == bc::kGate16 ? track[at + 2] << 8 : 0);
    timing.full = false;
  } else if (op == bc::kFullGate) {
    timing.full = true;
  } else {
    timing.length = op - bc::kShortLength;
  }
}

// Bytes [from, to) of the track, its repeats as loops, appended to `out`,
// the lengths and gates in force at `from` as `timing` says. A run's first
// pass may lack length or gate commands that its later passes start with,
// where what they set is in force already: the loop's run then starts with
// them, and its first pass sets what it had.
void appendWithLoops(const std::vector<std::uint8_t>& track, std::size_t from, std::size_t to,
                     Timing timing, unsigned address, std::vector<std::uint8_t>& out) {
  const Commands commands = commandsOf(track, from, to);
  const std::vector<std::uint64_t>& ids = commands.keys;
  const std::size_t count = ids.size();
  // Commands [a, a + length) and [b, b + length) are the same: their
  // polynomial hashes (modulo 2^64) first, which tell most runs apart at
  // once, then the commands themselves.
  constexpr std::uint64_t kBase = 0x100000001B3u;
  std::vector<std::uint64_t> prefixHash(count + 1, 0), power(count + 1, 1);
  for (std::size_t i = 0; i < count; ++i) {
    prefixHash[i + 1] = prefixHash[i] * kBase + ids[i];
    power[i + 1] = power[i] * kBase;
  }
  const auto hashOf = [&](std::size_t at, std::size_t length) {
    return prefixHash[at + length] - prefixHash[at] * power[length];
  };
  const auto same = [&](std::size_t a, std::size_t b, std::size_t length) {
    if (length == 0) return true;
    return b + length <= count && ids[a + length - 1] == ids[b + length - 1] &&
           hashOf(a, length) == hashOf(b, length) &&
           std::equal(ids.begin() + std::ptrdiff_t(a), ids.begin() + std::ptrdiff_t(a + length),
                      ids.begin() + std::ptrdiff_t(b));
  };
  // A loop's run holds an event, or the driver would read it for ever.
  std::vector<std::size_t> eventsBefore(count + 1, 0);
  std::vector<std::size_t> timingRunBefore(count + 1, 0);  // length and gate commands just before
  for (std::size_t i = 0; i < count; ++i) {
    timingRunBefore[i + 1] = setsTiming(track[commands.starts[i]]) ? timingRunBefore[i] + 1 : 0;
    const std::uint8_t op = track[commands.starts[i]];
    eventsBefore[i + 1] = eventsBefore[i] + (isEvent(op) ? 1 : 0);
  }
  // The next place after each where the same four commands follow, or
  // `count`: a run's second pass starts with the four that its first starts
  // with (or with those of the pass after it, for a shorter run), which few
  // places do.
  constexpr std::size_t kGram = 4;
  std::vector<std::size_t> nextAlike(count, count);
  std::size_t tableSize = 16;
  while (tableSize < 2 * count) tableSize *= 2;
  std::vector<std::size_t> lastSeen(tableSize, count);  // by a hash of the four, probed on
  const auto sameGram = [&](std::size_t a, std::size_t b) {
    return ids[a] == ids[b] && ids[a + 1] == ids[b + 1] && ids[a + 2] == ids[b + 2] &&
           ids[a + 3] == ids[b + 3];
  };
  static_assert(kGram == 4, "sameGram compares four");
  for (std::size_t i = count - std::min(count, kGram); i-- > 0;) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < kGram; ++k) key = (key ^ ids[i + k]) * 0x9E3779B97F4A7C15u;
    std::size_t slot = (key >> 32) & (tableSize - 1);
    while (lastSeen[slot] < count && !sameGram(i, lastSeen[slot])) {
      slot = (slot + 1) & (tableSize - 1);
    }
    nextAlike[i] = lastSeen[slot];
    lastSeen[slot] = i;
  }
  const auto bytesOf = [&](std::size_t first, std::size_t end) {
    return commands.starts[end] - commands.starts[first];
  };
  std::size_t copied = 0;  // commands before it are in `out`
  const auto copyUpTo = [&](std::size_t end) {
    out.insert(out.end(), track.begin() + std::ptrdiff_t(commands.starts[copied]),
               track.begin() + std::ptrdiff_t(commands.starts[end]));
    copied = end;
  };
  const auto append = [&](std::size_t first, std::size_t end) {
    out.insert(out.end(), track.begin() + std::ptrdiff_t(commands.starts[first]),
               track.begin() + std::ptrdiff_t(commands.starts[end]));
  };
  // Commands [first, end) set nothing but what `timing` holds already.
  const auto holds = [&](std::size_t first, std::size_t end) {
    Timing set = timing;
    for (std::size_t i = first; i < end; ++i) applyCommand(set, track, commands.starts[i]);
    return set == timing;
  };
  // `timing` is what is in force before command `at`.
  const auto moveTo = [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) applyCommand(timing, track, commands.starts[i]);
  };
  for (std::size_t at = 0; at < count;) {
    // The best loop from here: a run of `body` commands, `prefix` of the
    // length and gate commands after it first, `passes` in all; its second
    // pass starts at a command alike to the one here.
    std::size_t bestBody = 0, bestPrefix = 0, bestPasses = 0, bestSaving = 0;
    for (std::size_t second = nextAlike[at]; second < count && second - at <= kLongestBody;
         second = nextAlike[second]) {
      // A run that repeats is found at its shortest: its multiples save less.
      if (bestBody > 0 && bestPrefix == 0 && (second - at) % bestBody == 0) continue;
      const std::size_t run = std::min(timingRunBefore[second], second - at - 1);
      for (const std::size_t prefix : {std::size_t(0), run}) {
        const std::size_t body = second - at - prefix;
        if (eventsBefore[at + body] > eventsBefore[at] && same(at, second, body) &&
            (prefix == 0 || holds(at + body, second))) {
          const std::size_t unit = body + prefix;
          std::size_t passes = 2;
          for (std::size_t next = second + body;
               passes < kMostPasses && same(at + body, next, prefix) &&
               same(at, next + prefix, body);
               next += unit) {
            ++passes;
          }
          const std::size_t prefixBytes = bytesOf(at + body, second);
          const std::size_t repeated = (passes - 1) * (bytesOf(at, at + body) + prefixBytes);
          const std::size_t cost = kLoopBytes + prefixBytes;
          if (repeated > cost && repeated - cost > bestSaving) {
            bestBody = body;
            bestPrefix = prefix;
            bestPasses = passes;
            bestSaving = repeated - cost;
          }
        }
        if (run == 0) break;
      }
    }
    if (bestSaving == 0) {
      moveTo(at, at + 1);
      ++at;
      continue;
    }
    copyUpTo(at);
    const unsigned bodyAddress = address + static_cast<unsigned>(out.size());
    append(at + bestBody, at + bestBody + bestPrefix);
    append(at, at + bestBody);
    out.insert(out.end(), {bc::kLoop, std::uint8_t(bestPasses - 1),
                           std::uint8_t(bodyAddress & 0xFF), std::uint8_t(bodyAddress >> 8)});
    const std::size_t end = at + bestBody + (bestPasses - 1) * (bestBody + bestPrefix);
    moveTo(at, end);
    at = copied = end;
  }
  copyUpTo(count);
}

}  // namespace

std::vector<std::uint8_t> withRepeatsAsLoops(const std::vector<std::uint8_t>& track,
                                             unsigned address,
                                             std::optional<std::size_t>& loopTarget) {
  std::vector<std::uint8_t> out;
  out.reserve(track.size());
  const std::size_t split = loopTarget.value_or(track.size());
  // Init's lengths and gates; the loop target is reached from two places.
  appendWithLoops(track, 0, split, Timing{0, 0, true}, address, out);
  if (loopTarget) loopTarget = out.size();
  appendWithLoops(track, split, track.size(), Timing{}, address, out);
  return out;
}

}  // namespace tambrel::driver
