/*
 * Single-quotes text for a POSIX shell, so it's becomes 'it'\''s' and empty text ''.
 */
#include "tambrel/common/shell_word.hpp"

namespace tambrel {

std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace tambrel
