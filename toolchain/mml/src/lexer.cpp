/*
 * Turns source text into tokens, one line for each nextLine call. A line's first characters decide
 * whether it opens with a directive, channel letters or a definition head; the rest becomes
 * numbers, strings and one-character symbols, closed by an EndOfLine token. An open block comment
 * carries over from line to line, along with its start for the message. Token text cut from a line
 * is a view, so the source's lines must outlive the tokens.
 */
#include "tambrel/mml/lexer.hpp"

#include <cstddef>
#include <string_view>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/definition_table.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

// A number's value stops here however many digits follow: 99999999999 reads as 1000000000, which
// std::int32_t can hold.
constexpr std::int32_t kNumberCeiling = 1'000'000'000;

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
  Scanner(const SourceText& source, Diagnostics& diagnostics)
      : source_(source), diagnostics_(diagnostics) {}

  // Adds to the tokens without clearing them first; false means that no line was left. The end may
  // be asked for repeatedly, and reportedEnd_ keeps an unclosed comment to one message.
  bool nextLine(std::vector<Token>& tokens) {
    if (nextLine_ >= source_.lines.size()) {
      if (inBlockComment_ && !reportedEnd_) {
        diagnostics_.error(blockCommentStart_, "comment '/*' is not closed");
      }
      reportedEnd_ = true;
      return false;
    }
    tokens_ = &tokens;
    lineNumber_ = static_cast<int>(nextLine_) + 1;
    scanLine(source_.lines[nextLine_++]);
    return true;
  }

 private:
  void scanLine(std::string_view line) {
    line_ = line;
    pos_ = 0;
    column_ = 1;
    // A line that begins inside a block comment gets no such start: what follows the comment's end
    // is read as plain tokens, even a '#' or channel letters.
    if (!inBlockComment_) scanLineStart();
    while (pos_ < line_.size()) {
      if (inBlockComment_) {
        skipBlockComment();
        continue;
      }
      const char c = line_[pos_];
      if (isBlank(c)) {
        advance(1);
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
        advance(length);
      }
    }
    push(TokenKind::EndOfLine, {});
  }

  // What a line is depends on its first characters.
  void scanLineStart() {
    if (line_.starts_with('#')) {
      scanDirective();
    } else if (!line_.empty() && channelOfLetter(line_[0])) {
      // The whole run of capitals is taken, so that a letter naming no channel is in the token and
      // the parser can report it at its column.
      std::size_t end = 0;
      while (end < line_.size() && isUpper(line_[end])) ++end;
      push(TokenKind::ChannelLetters, line_.substr(0, end));
      advance(end);
    } else if (const DefinitionInfo* definition = definitionStarting(line_)) {
      push(TokenKind::Definition, definition->head);
      advance(definition->head.size());
    }
  }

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
    while (!rest.empty() && isBlank(rest.front())) {
      rest.remove_prefix(1);
      advance(1);
    }
    // Pushed even when empty, as the parser takes two tokens for a directive. The blanks were
    // passed first so that the location is that of the text itself.
    push(TokenKind::DirectiveText, trimmed(rest));
    advanceTo(textEnd);
  }

  void scanNumber() {
    Token token{{}, 0, here(), TokenKind::Number};
    std::size_t end = pos_;
    while (end < line_.size() && isDigit(line_[end])) {
      // Worked out in 64 bits, as a value at the ceiling first grows to as much as 10000000009
      // before it is cut back.
      token.value = static_cast<std::int32_t>(std::min<std::int64_t>(
          kNumberCeiling, std::int64_t{token.value} * 10 + (line_[end] - '0')));
      ++end;
    }
    token.text = line_.substr(pos_, end - pos_);
    advanceTo(end);
    tokens_->push_back(std::move(token));
  }

  void scanString() {
    const Location start = here();
    const std::size_t close = line_.find('"', pos_ + 1);
    if (close == std::string_view::npos) {
      diagnostics_.error(start, "the text in quotes is not closed on its line");
      advanceTo(line_.size());
      return;
    }
    // The text leaves out the quotes, while the location is the opening quote's.
    tokens_->push_back({line_.substr(pos_ + 1, close - pos_ - 1), 0, start, TokenKind::String});
    advanceTo(close + 1);
  }

  bool startsBlockComment() const { return line_.substr(pos_, 2) == "/*"; }

  void openBlockComment() {
    inBlockComment_ = true;
    blockCommentStart_ = here();
    advance(2);
  }

  void skipBlockComment() {
    const std::size_t close = line_.find("*/", pos_);
    if (close == std::string_view::npos) {
      advanceTo(line_.size());
      return;
    }
    advanceTo(close + 2);
    inBlockComment_ = false;
  }

  void push(TokenKind kind, std::string_view text) { tokens_->push_back({text, 0, here(), kind}); }

  Location here() const { return {lineNumber_, column_}; }

  void advance(std::size_t bytes) { advanceTo(pos_ + bytes); }

  // Columns count characters, so that a caret lines up under text in any script.
  void advanceTo(std::size_t target) {
    while (pos_ < target && pos_ < line_.size()) {
      pos_ += utf8CharLength(static_cast<unsigned char>(line_[pos_]));
      ++column_;
    }
  }

  const SourceText& source_;
  Diagnostics& diagnostics_;
  std::vector<Token>* tokens_ = nullptr;
  std::size_t nextLine_ = 0;
  bool reportedEnd_ = false;
  std::string_view line_;
  std::size_t pos_ = 0;
  int lineNumber_ = 0;
  int column_ = 1;
  bool inBlockComment_ = false;
  Location blockCommentStart_;
};

Lexer::Lexer(const SourceText& source, Diagnostics& diagnostics)
    : scanner_(std::make_unique<Scanner>(source, diagnostics)) {}

Lexer::~Lexer() = default;

bool Lexer::nextLine(std::vector<Token>& tokens) { return scanner_->nextLine(tokens); }

}  // namespace tambrel::mml
