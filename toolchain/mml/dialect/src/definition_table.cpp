/*
 * Lists the heads that open a definition and finds which of them a text begins with.
 */
#include "tambrel/mml/definition_table.hpp"

#include <array>

namespace tambrel::mml {
namespace {

constexpr std::array<DefinitionInfo, 8> kDefinitions = {{
    {"@v", DefinitionKind::Envelope, "volume envelope"},
    {"@DPCM", DefinitionKind::Sample, "sample"},
    {"@p", DefinitionKind::PitchEnvelope, "pitch envelope"},
    {"@t", DefinitionKind::DutyEnvelope, "duty envelope"},
    {"@m", DefinitionKind::Vibrato, "vibrato"},
    {"@n", DefinitionKind::Arpeggio, "arpeggio"},
    {"@h", DefinitionKind::Sweep, "sweep"},
    // Also the mark of a phrase's use among a channel's commands: `$riff`.
    {"$", DefinitionKind::Phrase, "phrase"},
}};

}  // namespace

std::span<const DefinitionInfo> definitionTable() { return kDefinitions; }

const DefinitionInfo* definitionStarting(std::string_view text) {
  const DefinitionInfo* longest = nullptr;
  for (const DefinitionInfo& info : kDefinitions) {
    // Only the head is compared, so "@v3 = {" and a phrase's use such as `$riff` match as well;
    // what follows is left to the caller. The length test makes the result independent of table
    // order should one head begin another.
    if (text.starts_with(info.head) &&
        (longest == nullptr || info.head.size() > longest->head.size())) {
      longest = &info;
    }
  }
  return longest;
}

}  // namespace tambrel::mml
