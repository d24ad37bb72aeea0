#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tambrel::mml {

enum class DefinitionKind : std::uint8_t {
  Envelope,
  Sample,
  PitchEnvelope,
  DutyEnvelope,
  Vibrato,
  Arpeggio,
  Sweep,
  Phrase
};

// One kind of definition: its head at the start of a line, then a number
// (a phrase: a name), '=' and a body in braces.
struct DefinitionInfo {
  std::string_view head;  // "@v", "@DPCM", "$"
  DefinitionKind kind;
  std::string_view name;  // what messages call it: "volume envelope", "sample"
};

std::span<const DefinitionInfo> definitionTable();

// The definition whose head starts the text, the longest head if several do.
const DefinitionInfo* definitionStarting(std::string_view text);

}  // namespace tambrel::mml
