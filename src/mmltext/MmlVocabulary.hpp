#pragma once

#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/command_table.hpp"
#include "tambrel/mml/definition_table.hpp"
#include "tambrel/mml/directive_table.hpp"

namespace tambrel::mmltext {

// The compiler's tables of the dialect, laid out once for reading text a
// character at a time: what a character can start is found by its code
// rather than by searching the tables, since this runs for every line typed.
class MmlVocabulary {
 public:
  static const MmlVocabulary& instance();

  bool isNoteLetter(QChar c) const { return hasRole(c, kNoteLetter); }
  bool isAccidental(QChar c) const { return hasRole(c, kAccidental); }
  std::optional<mml::Channel> channelOf(QChar c) const;

  // The command spelled at `at`, the longest spelling that fits. Notes are
  // not among them: they start with any note letter.
  const mml::CommandInfo* commandAt(QStringView line, qsizetype at) const;

  const mml::DefinitionInfo* definitionAt(QStringView line, qsizetype at) const;
  const mml::DirectiveInfo* directive(QStringView word) const;

 private:
  enum Role : std::uint8_t { kNoteLetter = 1, kAccidental = 2, kStartsDefinition = 4 };
  static constexpr std::size_t kAsciiSize = 128;

  MmlVocabulary();
  bool hasRole(QChar c, Role role) const {
    return c.unicode() < kAsciiSize && (roles_[c.unicode()] & role) != 0;
  }

  std::array<std::uint8_t, kAsciiSize> roles_{};
  // The commands in order of their first character, the longest spelling
  // first; those that start with c run from firstCommand_[c] up to
  // firstCommand_[c + 1].
  std::vector<const mml::CommandInfo*> commands_;
  std::array<std::uint16_t, kAsciiSize + 1> firstCommand_{};
  std::size_t longestDefinitionHead_ = 0;
  std::size_t longestDirective_ = 0;
};

}  // namespace tambrel::mmltext
