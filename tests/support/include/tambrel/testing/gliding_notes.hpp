#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tambrel/testing/pairs_once.hpp"

namespace tambrel::testing {

// `count` notes of a channel, from octave `octave` up four octaves, each
// gliding from the one before (7 bytes of slide): no two notes follow each
// other twice with the same glide (`@g` from `glide` on, one more frame at
// each pass through the pairs), so that every note's slide and note are new
// and the compiler neither calls nor loops any of them. Each note comes
// after the next of `before`, in turn, when there are any.
inline std::string glidingNotes(std::size_t count, int octave, int glide,
                                const std::vector<std::string>& before = {}) {
  static const char* const kNames[] = {"c",  "c+", "d",  "d+", "e",  "f",
                                       "f+", "g",  "g+", "a",  "a+", "b"};
  const std::vector<int> order = pairsOnceSequence(48);
  std::string notes;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % order.size() == 0) {
      notes.append("@g").append(std::to_string(glide + int(i / order.size()))).append(" ");
    }
    const int note = order[i % order.size()];
    if (!before.empty()) notes.append(before[i % before.size()]);
    notes.append("o").append(std::to_string(octave + note / 12)).append(" ");
    notes.append(kNames[note % 12]).append(" ");
  }
  return notes;
}

}  // namespace tambrel::testing
