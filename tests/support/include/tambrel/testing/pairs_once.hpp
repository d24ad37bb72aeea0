#pragma once

#include <cstddef>
#include <vector>

namespace tambrel::testing {

// Values from 0 to count - 1 in which no two follow each other twice (each
// ordered pair but one once, count^2 values). A song whose notes take them
// in turn holds no run of two or more choices in two places, so that the
// compiler calls none of it, nor plays any of it as a loop.
inline std::vector<int> pairsOnceSequence(int count) {
  std::vector<int> values;
  for (int a = 0; a < count; ++a) {
    values.push_back(a);
    for (int b = a + 1; b < count; ++b) values.insert(values.end(), {a, b});
  }
  return values;
}

}  // namespace tambrel::testing
