#include "tambrel/mml/directive_table.hpp"

#include <array>

namespace tambrel::mml {
namespace {

constexpr std::array<DirectiveInfo, 8> kDirectives = {{
    {"TITLE", DirectiveKind::Title, true},
    {"COMPOSER", DirectiveKind::Composer, true},
    {"COPYRIGHT", DirectiveKind::Copyright, true},
    {"OCTAVE-REV", DirectiveKind::OctaveReversed, false},
    {"TEMPO", DirectiveKind::Tempo, true},      // its text: the tempo every channel starts at
    {"INCLUDE", DirectiveKind::Include, true},  // its text: a file name in quotes
    {"REGION", DirectiveKind::Region, true},    // its text: NTSC or PAL
    {"SONG", DirectiveKind::Song, true},        // its text: the name of the song it starts
}};

}  // namespace

std::span<const DirectiveInfo> directiveTable() { return kDirectives; }

const DirectiveInfo* findDirective(std::string_view word) {
  for (const DirectiveInfo& info : kDirectives) {
    // The whole word must match, case included: "TITLE" is found, while "title" and "TITLES" give
    // null.
    if (info.word == word) return &info;
  }
  return nullptr;
}

}  // namespace tambrel::mml
