/*
 * Turns the compiler's tables of notes, accidentals, definitions, directives and commands into
 * lookups by character code. The constructor does the table work once, when instance is first
 * called; the queries after that only read the result. A query checks its character or word
 * against the ASCII range before it indexes a table or asks the compiler's own lookup, so other
 * text finds nothing.
 */
#include "mmltext/MmlVocabulary.hpp"

#include <QChar>
#include <algorithm>
#include <string>

namespace tambrel::mmltext {
namespace {

std::size_t codeOf(char c) { return static_cast<unsigned char>(c); }

// The text's first characters, as far as they are ASCII: the tables spell
// every word of the dialect in ASCII.
std::string asciiPrefix(QStringView text) {
  std::string prefix;
  for (const QChar c : text) {
    if (c.unicode() >= 128) break;
    prefix += static_cast<char>(c.unicode());
  }
  return prefix;
}

// Compares from the second character on: commandAt has already matched the first through its range
// of commands. A spelling that runs past the end of the line does not fit.
bool spelledAt(QStringView line, qsizetype at, std::string_view spelling) {
  if (line.size() - at < static_cast<qsizetype>(spelling.size())) return false;
  for (std::size_t i = 1; i < spelling.size(); ++i) {
    if (line[at + static_cast<qsizetype>(i)] != QLatin1Char(spelling[i])) return false;
  }
  return true;
}

}  // namespace

const MmlVocabulary& MmlVocabulary::instance() {
  static const MmlVocabulary vocabulary;
  return vocabulary;
}

MmlVocabulary::MmlVocabulary() {
  // Roles are bits added with |=, since one character may hold several.
  for (const mml::NoteLetter& note : mml::noteLetters()) roles_[codeOf(note.letter)] |= kNoteLetter;
  for (const mml::Accidental& accidental : mml::accidentals()) {
    roles_[codeOf(accidental.mark)] |= kAccidental;
  }
  for (const mml::DefinitionInfo& definition : mml::definitionTable()) {
    roles_[codeOf(definition.head.front())] |= kStartsDefinition;
    longestDefinitionHead_ = std::max(longestDefinitionHead_, definition.head.size());
  }
  for (const mml::DirectiveInfo& directive : mml::directiveTable()) {
    longestDirective_ = std::max(longestDirective_, directive.word.size());
  }
  for (const mml::CommandInfo& info : mml::commandTable()) {
    if (info.kind != mml::CommandKind::Note) commands_.push_back(&info);
  }
  // The longer spelling has to come first because commandAt takes the first that fits: with @
  // ahead of @v, the v would never be read as part of the command.
  std::ranges::sort(commands_, [](const mml::CommandInfo* a, const mml::CommandInfo* b) {
    if (a->spelling.front() != b->spelling.front()) {
      return codeOf(a->spelling.front()) < codeOf(b->spelling.front());
    }
    return a->spelling.size() > b->spelling.size();
  });
  // Each range starts where the one before ended, so a character that starts no command gets an
  // empty range. If the commands were @v, @ and l, the entry for @ would be 0, those from A to l
  // 2, and those after l 3.
  for (std::size_t c = 0; c < kAsciiSize; ++c) {
    firstCommand_[c + 1] = firstCommand_[c];
    while (firstCommand_[c + 1] < commands_.size() &&
           codeOf(commands_[firstCommand_[c + 1]]->spelling.front()) == c) {
      ++firstCommand_[c + 1];
    }
  }
}

std::optional<mml::Channel> MmlVocabulary::channelOf(QChar c) const {
  // Has to come before the narrowing cast, which would turn U+0141 into the letter A.
  if (c.unicode() >= kAsciiSize) return std::nullopt;
  return mml::channelOfLetter(static_cast<char>(c.unicode()));
}

const mml::CommandInfo* MmlVocabulary::commandAt(QStringView line, qsizetype at) const {
  const char16_t c = line[at].unicode();
  if (c >= kAsciiSize) return nullptr;
  for (std::size_t i = firstCommand_[c]; i < firstCommand_[c + 1u]; ++i) {
    if (spelledAt(line, at, commands_[i]->spelling)) return commands_[i];
  }
  return nullptr;
}

const mml::DefinitionInfo* MmlVocabulary::definitionAt(QStringView line, qsizetype at) const {
  if (!hasRole(line[at], kStartsDefinition)) return nullptr;
  const qsizetype length =
      std::min(line.size() - at, static_cast<qsizetype>(longestDefinitionHead_));
  return mml::definitionStarting(asciiPrefix(line.sliced(at, length)));
}

const mml::DirectiveInfo* MmlVocabulary::directive(QStringView word) const {
  if (word.size() > static_cast<qsizetype>(longestDirective_)) return nullptr;
  const std::string ascii = asciiPrefix(word);
  // A shorter prefix means the word holds a character outside ASCII; without this test, #TITLE
  // followed by such a character would pass for #TITLE.
  if (static_cast<qsizetype>(ascii.size()) != word.size()) return nullptr;
  return mml::findDirective(ascii);
}

}  // namespace tambrel::mmltext
