#pragma once

#include <bit>
#include <cstddef>
#include <vector>

namespace tambrel::testing {

// `count` values of 0, 1 and 2 in which no run of values is followed by
// itself: the number of ones between each two zeros of the Thue-Morse
// sequence. A song made from it repeats nothing back to back, so that the
// compiler plays none of it as a loop and every event keeps its bytes.
inline std::vector<int> squareFreeSequence(std::size_t count) {
  std::vector<int> values;
  int ones = 0;
  bool afterZero = false;
  for (unsigned n = 0; values.size() < count; ++n) {
    if (std::popcount(n) % 2 == 1) {
      ++ones;
    } else {
      if (afterZero) values.push_back(ones);
      afterZero = true;
      ones = 0;
    }
  }
  return values;
}

}  // namespace tambrel::testing
