/*
 * Splits a song and the files it includes into tokens, one line a call. The open files form a
 * stack: each call takes the next line of the top file, gives it a number in the source map and
 * scans it. An include found on the way is pushed once its line is done, so its lines come before
 * the rest of the file that names it. Errors go to the diagnostics and scanning carries on, so a
 * caller reads until there is no line left.
 */
#include "tambrel/mml/lexer.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/definition_table.hpp"
#include "tambrel/mml/directive_table.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

constexpr std::int32_t kNumberCeiling = 1'000'000'000;
// Deep enough for any library of parts; a bound all the same, as a file may
// include two others that each include two more, and so on.
constexpr std::size_t kMaxIncludeDepth = 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

class Lexer::Scanner {
 public:
  Scanner(SourceMap& sources, std::filesystem::path songDirectory, IncludeSearch search,
          Diagnostics& diagnostics)
      : sources_(sources), search_(std::move(search)), diagnostics_(diagnostics) {
    // With no song in the source map the stack stays empty, and the first nextLine returns false.
    if (sources_.fileCount() > 0) {
      open_.push_back({0, 0, std::move(songDirectory), {}, {}, false, {}});
    }
  }

  bool nextLine(std::vector<Token>& tokens) {
    // A loop, as closing one file can uncover another that is also at its end, when its include
    // stood on its last line. An empty file is closed here without giving a line.
    while (!open_.empty() &&
           open_.back().nextLine >= sources_.file(open_.back().file).lineCount()) {
      closeFile();
    }
    if (open_.empty()) return false;
    OpenFile& file = open_.back();
    // Tokens are appended; what the vector already holds is kept.
    tokens_ = &tokens;
    const std::size_t index = file.nextLine++;
    // The number must be set before the scan, because every token's location carries it.
    lineNumber_ = sources_.addLine({file.file, static_cast<int>(index) + 1, file.from, false});
    scanLine(sources_.file(file.file).line(static_cast<int>(index) + 1));
    // Pushed only after the whole line is scanned: a block comment may open behind the directive,
    // and its state belongs to the including file, which has to be at the back of the stack until
    // then.
    if (pendingInclude_) {
      open_.push_back(std::move(*pendingInclude_));
      pendingInclude_.reset();
    }
    return true;
  }

  SourceMap& sources() { return sources_; }

 private:
  void scanLine(std::string_view line) {
    line_ = line;
    pos_ = 0;
    column_ = 1;
    if (!inBlockComment()) scanLineStart();
    while (pos_ < line_.size()) {
      if (inBlockComment()) {
        skipBlockComment();
        continue;
      }
      const char c = line_[pos_];
      if (isBlank(c)) {
        advanceAscii(1);
      } else if (c == ';') {
        break;
      } else if (startsBlockComment()) {
        openBlockComment();
      } else if (isDigit(c)) {
        scanNumber();
      } else if (c == '"') {
        scanString();
      } else {
        const std::size_t length = utf8CharLength(static_cast<unsigned char>(c));
        push(TokenKind::Symbol, line_.substr(pos_, length));
        // One character, one column.
        pos_ += length;
        ++column_;
      }
    }
    // Pushed for blank and comment lines too, so each line gives at least one token.
    push(TokenKind::EndOfLine, {});
  }

  // What a line is depends on its first characters.
  void scanLineStart() {
    if (line_.starts_with('#')) {
      scanDirective();
    } else if (!line_.empty() && channelOfLetter(line_[0])) {
      // Only the first letter has to name a channel; the token takes the whole run of capitals
      // after it.
      std::size_t end = 0;
      while (end < line_.size() && isUpper(line_[end])) ++end;
      push(TokenKind::ChannelLetters, line_.substr(0, end));
      advance(end);
    } else if (const DefinitionInfo* definition = definitionStarting(line_)) {
      push(TokenKind::Definition, definition->head);
      advance(definition->head.size());
    }
  }

  // `#TITLE My Song ; x` gives the directive "TITLE" and the text "My Song"; what follows the text
  // is left to scanLine.
  void scanDirective() {
    std::size_t end = 1;
    while (end < line_.size() && !isBlank(line_[end]) && line_[end] != ';' &&
           line_.substr(end, 2) != "/*") {
      ++end;
    }
    push(TokenKind::Directive, line_.substr(1, end - 1));
    advance(end);
    std::size_t textEnd = pos_;
    while (textEnd < line_.size() && line_[textEnd] != ';' && line_.substr(textEnd, 2) != "/*") {
      ++textEnd;
    }
    std::string_view rest = line_.substr(pos_, textEnd - pos_);
    // Blanks are stepped over before the push, so that the token's column is that of the text
    // itself.
    while (!rest.empty() && isBlank(rest.front())) {
      rest.remove_prefix(1);
      advance(1);
    }
    push(TokenKind::DirectiveText, trimmed(rest));
    advanceTo(textEnd);
    const DirectiveInfo* info = findDirective(line_.substr(1, end - 1));
    // The directive's text must be the last token pushed, as include takes it from the back.
    if (info != nullptr && info->kind == DirectiveKind::Include) include(tokens_->back());
  }

  void scanNumber() {
    Token token{{}, 0, here(), TokenKind::Number};
    std::size_t end = pos_;
    while (end < line_.size() && isDigit(line_[end])) {
      // Worked out in 64 bits, since the ceiling times ten no longer fits 32. A longer number
      // stays at the ceiling, while its text keeps all the digits.
      token.value = static_cast<std::int32_t>(std::min<std::int64_t>(
          kNumberCeiling, std::int64_t{token.value} * 10 + (line_[end] - '0')));
      ++end;
    }
    token.text = line_.substr(pos_, end - pos_);
    advanceAscii(end - pos_);
    tokens_->push_back(token);
  }

  void scanString() {
    const Location start = here();
    const std::size_t close = line_.find('"', pos_ + 1);
    // An unclosed string gives no token, and the rest of its line is skipped.
    if (close == std::string_view::npos) {
      diagnostics_.error(start, "the text in quotes is not closed on its line");
      advanceTo(line_.size());
      return;
    }
    // The text leaves out the quotes, but the location is that of the opening one.
    tokens_->push_back({line_.substr(pos_ + 1, close - pos_ - 1), 0, start, TokenKind::String});
    advanceTo(close + 1);
  }

  bool startsBlockComment() const { return line_.substr(pos_, 2) == "/*"; }
  bool inBlockComment() const { return open_.back().inBlockComment; }

  void openBlockComment() {
    open_.back().inBlockComment = true;
    open_.back().blockCommentStart = here();
    advance(2);
  }

  void skipBlockComment() {
    const std::size_t close = line_.find("*/", pos_);
    if (close == std::string_view::npos) {
      advanceTo(line_.size());
      return;
    }
    advanceTo(close + 2);
    open_.back().inBlockComment = false;
  }

  // A comment does not run on out of the file it opens in.
  void closeFile() {
    if (open_.back().inBlockComment) {
      diagnostics_.error(open_.back().blockCommentStart, "comment '/*' is not closed");
    }
    open_.pop_back();
  }

  // The file an `#INCLUDE` names, read after its line; `text` is the
  // directive's text, the name in quotes.
  void include(const Token& text) {
    const std::string_view quotedName = text.text;
    if (quotedName.size() < 2 || quotedName.front() != '"' || quotedName.back() != '"') {
      diagnostics_.error(text.location, "'#INCLUDE' needs a file name in quotes");
      return;
    }
    const std::string name(quotedName.substr(1, quotedName.size() - 2));
    // The song counts among the open files, so 16 includes may be open below it and the
    // seventeenth is refused.
    if (open_.size() > kMaxIncludeDepth) {
      diagnostics_.error(text.location, "files are included more than " +
                                            std::to_string(kMaxIncludeDepth) + " deep");
      return;
    }
    std::string error;
    std::optional<IncludedFile> found =
        readIncludedFile(name, open_.back().directory, search_, error);
    if (!found) {
      diagnostics_.error(text.location, error);
      return;
    }
    // Only files still open can make a cycle; one that has been closed may be included again. The
    // song has no identity to compare, so it is matched by its path. If song a includes b and b
    // includes a, the chain reads "a includes b includes a".
    for (std::size_t depth = 0; depth < open_.size(); ++depth) {
      if (!open_[depth].identity.empty() ? open_[depth].identity == found->identity
                                         : depth == 0 && isSong(found->identity)) {
        std::string chain;
        for (std::size_t step = depth; step < open_.size(); ++step) {
          chain += sources_.file(open_[step].file).fileName() + " includes ";
        }
        diagnostics_.error(text.location, "files include each other in a cycle: " + chain +
                                              sources_.file(open_[depth].file).fileName());
        return;
      }
    }
    const std::uint32_t file = fileIndex(*found, text.location);
    // The file count is no valid index: it marks a file that could not be decoded, already
    // reported.
    if (file == sources_.fileCount()) return;
    pendingInclude_ =
        OpenFile{file, 0, found->path.parent_path(), found->identity, text.location, false, {}};
  }

  bool isSong(const std::filesystem::path& identity) {
    std::error_code error;
    // With an error code this returns false on failure instead of throwing, so a song that is not
    // on disk matches nothing.
    return std::filesystem::equivalent(identity, songPath(), error);
  }

  std::filesystem::path songPath() const {
    return open_.front().directory / std::filesystem::path(sources_.file(0).fileName()).filename();
  }

  // A file included again is read once; its lines are numbered at each include.
  std::uint32_t fileIndex(IncludedFile& found, Location at) {
    for (const auto& [identity, index] : readFiles_) {
      if (identity == found.identity) return index;
    }
    // Decoding reports into diagnostics of its own, so that the user sees one message, at the
    // include. A failed file is not remembered, and a further include of it is reported again.
    Diagnostics decoding(found.path.string());
    SourceText text = decodeSource(std::move(found.bytes), found.path.string(), decoding);
    if (decoding.hasErrors()) {
      diagnostics_.error(
          at, "included file '" + found.path.string() + "' is neither utf-8 nor shift jis text");
      return sources_.fileCount();
    }
    const std::uint32_t index = sources_.addFile(std::move(text));
    readFiles_.emplace_back(found.identity, index);
    return index;
  }

  // Takes the current position as the token's location, so it is called before advancing over the
  // text.
  void push(TokenKind kind, std::string_view text) { tokens_->push_back({text, 0, here(), kind}); }

  Location here() const { return {lineNumber_, column_}; }

  void advance(std::size_t bytes) { advanceTo(pos_ + bytes); }

  // Over text known to be ASCII, such as blanks and digits: a byte a column.
  void advanceAscii(std::size_t bytes) {
    pos_ += bytes;
    column_ += static_cast<int>(bytes);
  }

  // Columns count characters, so that a caret lines up under text in any script.
  void advanceTo(std::size_t target) {
    // A character of several bytes adds one column. The target should lie on a character's
    // boundary, or the position ends past it.
    while (pos_ < target && pos_ < line_.size()) {
      pos_ += utf8CharLength(static_cast<unsigned char>(line_[pos_]));
      ++column_;
    }
  }

  struct OpenFile {
    std::uint32_t file = 0;
    std::size_t nextLine = 0;
    std::filesystem::path directory;  // where files it includes are looked for first
    std::filesystem::path identity;   // empty for the song, which is read from its bytes
    Location from;                    // its #INCLUDE; line 0 for the song
    bool inBlockComment = false;
    Location blockCommentStart;
  };

  SourceMap& sources_;
  IncludeSearch search_;
  Diagnostics& diagnostics_;
  std::vector<OpenFile> open_;
  // One slot is enough, as a directive is recognised only at the start of a line.
  std::optional<OpenFile> pendingInclude_;
  std::vector<std::pair<std::filesystem::path, std::uint32_t>> readFiles_;
  std::vector<Token>* tokens_ = nullptr;
  std::string_view line_;
  std::size_t pos_ = 0;
  int lineNumber_ = 0;
  int column_ = 1;
};

Lexer::Lexer(SourceMap& sources, std::filesystem::path songDirectory, IncludeSearch search,
             Diagnostics& diagnostics)
    : scanner_(std::make_unique<Scanner>(sources, std::move(songDirectory), std::move(search),
                                         diagnostics)) {}

// Defined here, where Scanner is complete, as the unique_ptr needs to delete it.
Lexer::~Lexer() = default;

bool Lexer::nextLine(std::vector<Token>& tokens) { return scanner_->nextLine(tokens); }

SourceMap& Lexer::sources() { return scanner_->sources(); }

}  // namespace tambrel::mml
