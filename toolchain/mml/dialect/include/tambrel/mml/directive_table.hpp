#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tambrel::mml {

enum class DirectiveKind : std::uint8_t {
  Title,
  Composer,
  Copyright,
  OctaveReversed,
  Tempo,
  Include,
  Region,
  Song,
};

// One directive: '#' and its word at the start of a line.
struct DirectiveInfo {
  std::string_view word;  // what follows the '#': "TITLE", "OCTAVE-REV"...
  DirectiveKind kind;
  bool takesText;  // the rest of its line is its text; else nothing may follow
};

std::span<const DirectiveInfo> directiveTable();

// The directive written with this word, if the dialect has one.
const DirectiveInfo* findDirective(std::string_view word);

}  // namespace tambrel::mml
