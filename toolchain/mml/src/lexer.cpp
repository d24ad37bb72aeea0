#include "tambrel/mml/lexer.hpp"

#include <cstddef>
#include <string_view>

#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

constexpr std::int64_t kNumberCeiling = 1'000'000'000;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isChannelLetter(char c) { return c >= 'A' && c <= 'E'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

class Lexer {
 public:
  Lexer(const SourceText& source, Diagnostics& diagnostics)
      : source_(source), diagnostics_(diagnostics) {}

  std::vector<Token> run() {
    for (std::size_t i = 0; i < source_.lines.size(); ++i) {
      lineNumber_ = static_cast<int>(i) + 1;
      scanLine(source_.lines[i]);
    }
    if (inBlockComment_) diagnostics_.error(blockCommentStart_, "comment '/*' is not closed");
    return std::move(tokens_);
  }

 private:
  void scanLine(std::string_view line) {
    line_ = line;
    pos_ = 0;
    column_ = 1;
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
    tokens_.push_back({TokenKind::EndOfLine, {}, {}, 0, here(), {}});
  }

  // What a line is depends on its first characters.
  void scanLineStart() {
    if (line_.starts_with('#')) {
      scanDirective();
    } else if (!line_.empty() && isChannelLetter(line_[0])) {
      std::size_t end = 0;
      while (end < line_.size() && isUpper(line_[end])) ++end;
      push(TokenKind::ChannelLetters, line_.substr(0, end));
      advance(end);
    } else if (line_.starts_with("@DPCM")) {
      push(TokenKind::Definition, "@DPCM");
      advance(5);
    } else if (line_.starts_with("@v")) {
      push(TokenKind::Definition, "@v");
      advance(2);
    }
  }

  void scanDirective() {
    Token token{TokenKind::Directive, {}, {}, 0, here(), {}};
    std::size_t end = 1;
    while (end < line_.size() && !isBlank(line_[end]) && line_[end] != ';' &&
           line_.substr(end, 2) != "/*") {
      ++end;
    }
    token.text = line_.substr(1, end - 1);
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
    token.argumentLocation = here();
    token.argument = trimmed(rest);
    advanceTo(textEnd);
    tokens_.push_back(std::move(token));
  }

  void scanNumber() {
    Token token{TokenKind::Number, {}, {}, 0, here(), {}};
    std::size_t end = pos_;
    while (end < line_.size() && isDigit(line_[end])) {
      token.value = std::min(kNumberCeiling, token.value * 10 + (line_[end] - '0'));
      ++end;
    }
    token.text = line_.substr(pos_, end - pos_);
    advanceTo(end);
    tokens_.push_back(std::move(token));
  }

  void scanString() {
    const Location start = here();
    const std::size_t close = line_.find('"', pos_ + 1);
    if (close == std::string_view::npos) {
      diagnostics_.error(start, "the text in quotes is not closed on its line");
      advanceTo(line_.size());
      return;
    }
    tokens_.push_back(
        {TokenKind::String, line_.substr(pos_ + 1, close - pos_ - 1), {}, 0, start, {}});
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

  void push(TokenKind kind, std::string_view text) {
    tokens_.push_back({kind, text, {}, 0, here(), {}});
  }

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
  std::vector<Token> tokens_;
  std::string_view line_;
  std::size_t pos_ = 0;
  int lineNumber_ = 0;
  int column_ = 1;
  bool inBlockComment_ = false;
  Location blockCommentStart_;
};

}  // namespace

std::vector<Token> tokenize(const SourceText& source, Diagnostics& diagnostics) {
  return Lexer(source, diagnostics).run();
}

}  // namespace tambrel::mml
