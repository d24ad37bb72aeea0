#include "track_commands.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "byte_code.hpp"

namespace tambrel::driver {

namespace bc = byte_code;

std::size_t commandSize(const std::vector<std::uint8_t>& track, std::size_t at) {
  const std::uint8_t op = track[at];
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
        case bc::kLoop:
          return 5;
        case bc::kSlide:
          return track[at + 2] == 0 ? 3 : 7;
        default:
          return 3;
      }
    default:
      return 1;
  }
}

namespace {

constexpr std::size_t kLoopBytes = 5;
constexpr std::size_t kLongestBody = 512;  // commands; longer repeats stay as they are
constexpr std::size_t kMostPasses = 256;

// A track's commands (its notes and rests among them), told apart by
// number: the same number, the same bytes. A loop may start and end between
// any two: the driver reads a run of commands the same however it reaches
// them.
struct Commands {
  std::vector<std::size_t> starts;  // offsets into the track, and its end
  std::vector<int> ids;
};

Commands commandsOf(const std::vector<std::uint8_t>& track, std::size_t from, std::size_t to) {
  Commands commands;
  std::unordered_map<std::string, int> numbers;
  for (std::size_t at = from; at < to;) {
    const std::size_t size = commandSize(track, at);
    const std::string bytes(track.begin() + std::ptrdiff_t(at),
                            track.begin() + std::ptrdiff_t(at + size));
    commands.starts.push_back(at);
    commands.ids.push_back(numbers.emplace(bytes, int(numbers.size())).first->second);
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

Timing afterCommand(Timing timing, const std::vector<std::uint8_t>& track, std::size_t at) {
  const std::uint8_t op = track[at];
  if (op == bc::kLength8 || op == bc::kLength16) {
    timing.length = track[at + 1] | (op == bc::kLength16 ? track[at + 2] << 8 : 0);
  } else if (op == bc::kGate8 || op == bc::kGate16) {
    timing.gate = track[at + 1] | (op == bc::kGate16 ? track[at + 2] << 8 : 0);
    timing.full = false;
  } else if (op == bc::kFullGate) {
    timing.full = true;
  } else if (setsTiming(op)) {
    timing.length = op - bc::kShortLength;
  }
  return timing;
}

// Whether runs of commands are the same, in constant time but for the final
// check of runs that hash alike: polynomial hashes of the commands' numbers
// modulo two primes.
class RunHashes {
 public:
  explicit RunHashes(const std::vector<int>& ids) : ids_(ids) {
    for (const Modulus& m : kModuli) {
      std::vector<std::uint64_t> prefix{0}, power{1};
      for (int id : ids) {
        prefix.push_back((prefix.back() * m.base + std::uint64_t(id) + 1) % m.prime);
        power.push_back(power.back() * m.base % m.prime);
      }
      prefixes_.push_back(std::move(prefix));
      powers_.push_back(std::move(power));
    }
  }

  // Commands [a, a + length) and [b, b + length) are the same.
  bool same(std::size_t a, std::size_t b, std::size_t length) const {
    if (b + length > ids_.size()) return false;
    for (std::size_t m = 0; m < kModuli.size(); ++m) {
      if (hash(m, a, length) != hash(m, b, length)) return false;
    }
    return std::equal(ids_.begin() + std::ptrdiff_t(a), ids_.begin() + std::ptrdiff_t(a + length),
                      ids_.begin() + std::ptrdiff_t(b));
  }

 private:
  struct Modulus {
    std::uint64_t prime, base;
  };
  static constexpr std::array<Modulus, 2> kModuli{{{2147483647, 48271}, {1000000007, 131}}};

  std::uint64_t hash(std::size_t m, std::size_t at, std::size_t length) const {
    const std::uint64_t prime = kModuli[m].prime;
    return (prefixes_[m][at + length] + prime - prefixes_[m][at] * powers_[m][length] % prime) %
           prime;
  }

  const std::vector<int>& ids_;
  std::vector<std::vector<std::uint64_t>> prefixes_, powers_;
};

// Bytes [from, to) of the track, its repeats as loops, appended to `out`,
// the lengths and gates in force at `from` as `timing` says. A run's first
// pass may lack length or gate commands that its later passes start with,
// where what they set is in force already: the loop's run then starts with
// them, and its first pass sets what it had.
void appendWithLoops(const std::vector<std::uint8_t>& track, std::size_t from, std::size_t to,
                     Timing timing, unsigned address, std::vector<std::uint8_t>& out) {
  const Commands commands = commandsOf(track, from, to);
  const std::vector<int>& ids = commands.ids;
  const std::size_t count = ids.size();
  const RunHashes runs(ids);
  std::vector<Timing> before;
  std::vector<std::size_t> timingRunBefore{0};  // length and gate commands just before each
  for (std::size_t i = 0; i < count; ++i) {
    before.push_back(timing);
    timing = afterCommand(timing, track, commands.starts[i]);
    timingRunBefore.push_back(setsTiming(track[commands.starts[i]]) ? timingRunBefore.back() + 1
                                                                    : 0);
  }
  // The next command of the same bytes after each, or `count`.
  std::vector<std::size_t> nextAlike(count, count);
  std::unordered_map<int, std::size_t> lastSeen;
  for (std::size_t i = count; i-- > 0;) {
    if (const auto found = lastSeen.find(ids[i]); found != lastSeen.end()) {
      nextAlike[i] = found->second;
    }
    lastSeen[ids[i]] = i;
  }
  const auto bytesOf = [&](std::size_t first, std::size_t end) {
    return commands.starts[end] - commands.starts[first];
  };
  const auto append = [&](std::size_t first, std::size_t end) {
    out.insert(out.end(), track.begin() + std::ptrdiff_t(commands.starts[first]),
               track.begin() + std::ptrdiff_t(commands.starts[end]));
  };
  for (std::size_t at = 0; at < count;) {
    // The best loop from here: a run of `body` commands, `prefix` of the
    // length and gate commands after it first, `passes` in all; its second
    // pass starts at a command alike to the one here.
    std::size_t bestBody = 0, bestPrefix = 0, bestPasses = 0, bestSaving = 0;
    for (std::size_t second = nextAlike[at]; second < count && second - at <= kLongestBody;
         second = nextAlike[second]) {
      const std::size_t run = std::min(timingRunBefore[second], second - at - 1);
      for (const std::size_t prefix : {std::size_t(0), run}) {
        const std::size_t body = second - at - prefix;
        if (prefix > 0) {
          Timing set = before[at];
          for (std::size_t i = at + body; i < second; ++i) {
            set = afterCommand(set, track, commands.starts[i]);
          }
          if (!(set == before[at])) break;  // the first pass would not play alike
        }
        const std::size_t unit = body + prefix;
        std::size_t passes = 1;
        for (std::size_t next = at + body; passes < kMostPasses; next += unit) {
          if (!runs.same(at + body, next, prefix) || !runs.same(at, next + prefix, body)) break;
          ++passes;
        }
        const std::size_t prefixBytes = bytesOf(at + body, at + body + prefix);
        const std::size_t repeated = (passes - 1) * (bytesOf(at, at + body) + prefixBytes);
        const std::size_t cost = kLoopBytes + prefixBytes;
        if (passes > 1 && repeated > cost && repeated - cost > bestSaving) {
          bestBody = body;
          bestPrefix = prefix;
          bestPasses = passes;
          bestSaving = repeated - cost;
        }
        if (run == 0) break;
      }
    }
    if (bestSaving == 0) {
      append(at, at + 1);
      ++at;
      continue;
    }
    const unsigned bodyAddress = address + static_cast<unsigned>(out.size());
    append(at + bestBody, at + bestBody + bestPrefix);
    append(at, at + bestBody);
    out.insert(out.end(), {bc::kExtended, bc::kLoop, std::uint8_t(bestPasses - 1),
                           std::uint8_t(bodyAddress & 0xFF), std::uint8_t(bodyAddress >> 8)});
    at += bestBody + (bestPasses - 1) * (bestBody + bestPrefix);
  }
}

}  // namespace

std::vector<std::uint8_t> withRepeatsAsLoops(const std::vector<std::uint8_t>& track,
                                             unsigned address,
                                             std::optional<std::size_t>& loopTarget) {
  std::vector<std::uint8_t> out;
  const std::size_t split = loopTarget.value_or(track.size());
  // Init's lengths and gates; the loop target is reached from two places.
  appendWithLoops(track, 0, split, Timing{0, 0, true}, address, out);
  if (loopTarget) loopTarget = out.size();
  appendWithLoops(track, split, track.size(), Timing{}, address, out);
  return out;
}

}  // namespace tambrel::driver
