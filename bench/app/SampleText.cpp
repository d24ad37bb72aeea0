/*
 * Builds the sample texts by repeating fixed material until the requested size is reached, so the
 * same size gives the same bytes each time.
 */
#include "SampleText.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tambrel::bench {

// Only whole phrases are added, so the result can run past bytes by less than one phrase, and a
// small request still gets the full header.
std::string mmlSong(std::size_t bytes) {
  std::string song =
      "#TITLE Benchmark Overture\n"
      "#COMPOSER Tambrel\n"
      "/* A long song made of the same phrases over and over. */\n"
      "@v0 = { 15 14 13 12 11 10 9 8 | 7 6 }\n"
      "@v1 = { 10 12 15 12 10 8 }\n"
      "ABC t150\n";
  static constexpr std::array<const char*, 6> kPhrases = {
      "A  l8 o4 @1 v12 q6 c d e f+ g4 a8. b16 >c4< b a g f e d c4 r4\n",
      "B  l8 o3 @2 @v0 [c e g >c< g e]2 d f a >d< a f L e g+ b4 ^8 r8\n",
      "C  l4 o3 q7 c. c8 g. g8 a- a- e- e- f f+ g2 & g4 r4\n",
      "D  l16 o0 v10 @0 [c c c+ c]4 d+8 d+8 %12 c8 r8\n",
      "AB k-2 l16 o5 [[c<b>c d e- d c<b-]3 | a- g f e- ]2 r2\n",
      "; ここはサビ（二回目は転調）\n",
  };
  std::size_t phrase = 0;
  while (song.size() < bytes) song += kPhrases[phrase++ % kPhrases.size()];
  return song;
}

std::string compileOutput(std::size_t bytes) {
  constexpr std::size_t kLine = 80;
  std::string output;
  output.reserve(bytes);
  // Room for 79 characters, the newline and snprintf's terminating zero.
  std::array<char, kLine + 1> line{};
  for (unsigned number = 1; output.size() < bytes; ++number) {
    std::snprintf(line.data(), line.size(), "%-79.79s\n",
                  ("song.mml:" + std::to_string(number) +
                   ":7: warning: note shorter than one frame at tempo 150, kept as 1")
                      .c_str());
    // The last line is cut to fit: 200 bytes give two full lines and 40 bytes without a newline.
    output.append(line.data(), std::min(kLine, bytes - output.size()));
  }
  return output;
}

}  // namespace tambrel::bench
