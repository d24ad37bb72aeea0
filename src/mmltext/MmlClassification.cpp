#include "mmltext/MmlClassification.hpp"

#include <array>
#include <cstddef>

namespace tambrel::mmltext {
namespace {

using Body = LineContext::Body;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isNoteLetter(QChar c) { return QStringView(u"cdefgab").contains(c); }
bool isAccidental(QChar c) { return c == u'+' || c == u'#' || c == u'-'; }
bool isChannelLetter(QChar c) { return c >= u'A' && c <= u'E'; }
bool isWordCharacter(QChar c) { return (c >= u'A' && c <= u'Z') || c == u'-'; }

// Reads one line from left to right, keeping the spans it has found.
class LineReader {
 public:
  LineReader(QStringView line, LineContext context) : line_(line), context_(context) {}

  ClassifiedLine read() {
    if (context_.inComment) finishBlockComment();
    if (!context_.inComment) {
      switch (context_.body) {
        case Body::LineStart:
          lineStart();
          break;
        case Body::Channel:
          channelCommands();
          break;
        case Body::Definition:
          definitionBody();
          break;
      }
    }
    // A channel line ends with its line, unless a comment carries it over.
    if (!context_.inComment && context_.body == Body::Channel) context_.body = Body::LineStart;
    return {std::move(spans_), context_};
  }

 private:
  QChar at(qsizetype index) const { return index < line_.size() ? line_[index] : QChar(); }
  QChar here() const { return at(pos_); }
  bool atEnd() const { return pos_ >= line_.size(); }

  void mark(qsizetype start, qsizetype end, MmlStyle style) {
    if (end > start) spans_.push_back({start, end - start, style});
  }

  qsizetype skipDigits(qsizetype from) const {
    while (isDigit(at(from))) ++from;
    return from;
  }

  void markTrimmed(qsizetype start, qsizetype end, MmlStyle style) {
    while (start < end && isBlank(at(start))) ++start;
    while (end > start && isBlank(at(end - 1))) --end;
    mark(start, end, style);
  }

  bool startsComment() const { return here() == u';' || (here() == u'/' && at(pos_ + 1) == u'*'); }

  // Takes a comment that starts here, to its end or the line's. Answers
  // whether there was one.
  bool comment() {
    if (here() == u';') {
      mark(pos_, line_.size(), MmlStyle::Comment);
      pos_ = line_.size();
      return true;
    }
    if (here() == u'/' && at(pos_ + 1) == u'*') {
      const qsizetype start = pos_;
      pos_ += 2;
      closeBlockCommentFrom(start);
      return true;
    }
    return false;
  }

  void finishBlockComment() { closeBlockCommentFrom(pos_); }

  void closeBlockCommentFrom(qsizetype start) {
    const qsizetype close = line_.indexOf(u"*/", pos_);
    context_.inComment = close < 0;
    pos_ = close < 0 ? line_.size() : close + 2;
    mark(start, pos_, MmlStyle::Comment);
  }

  void skipBlanksAndComments() {
    while (!atEnd() && !context_.inComment) {
      if (isBlank(here())) {
        ++pos_;
      } else if (!comment()) {
        return;
      }
    }
  }

  // The rest of the line holds nothing the dialect reads, but comments show.
  void plainRest() {
    while (!atEnd() && !context_.inComment) {
      if (!comment()) ++pos_;
    }
  }

  void lineStart() {
    skipBlanksAndComments();
    if (atEnd() || context_.inComment) return;
    if (here() == u'#') {
      directive();
    } else if (line_.sliced(pos_).startsWith(u"@DPCM") || line_.sliced(pos_).startsWith(u"@v")) {
      definitionHead();
    } else if (!channelLetters()) {
      plainRest();
    }
  }

  void directive() {
    qsizetype end = pos_ + 1;
    while (isWordCharacter(at(end))) ++end;
    const QStringView word = line_.sliced(pos_ + 1, end - pos_ - 1);
    const bool withText = word == u"TITLE" || word == u"COMPOSER" || word == u"COPYRIGHT";
    const bool wordEnds = at(end).isNull() || isBlank(at(end)) || at(end) == u';' ||
                          (at(end) == u'/' && at(end + 1) == u'*');
    if (!wordEnds || (!withText && word != u"OCTAVE-REV")) {
      plainRest();
      return;
    }
    mark(pos_, end, MmlStyle::Directive);
    pos_ = end;
    if (!withText) {
      plainRest();
      return;
    }
    // The text runs to the end of the line or to a comment.
    qsizetype textStart = pos_;
    while (!atEnd() && !context_.inComment) {
      if (startsComment()) {
        markTrimmed(textStart, pos_, MmlStyle::Text);
        comment();
        textStart = pos_;
      } else {
        ++pos_;
      }
    }
    if (!context_.inComment) markTrimmed(textStart, pos_, MmlStyle::Text);
  }

  // @v n or @DPCM n, then the body from here on, over lines up to its }.
  void definitionHead() {
    const qsizetype start = pos_;
    pos_ += line_.sliced(pos_).startsWith(u"@DPCM") ? 5 : 2;
    qsizetype number = pos_;
    while (isBlank(at(number))) ++number;
    if (isDigit(at(number))) pos_ = skipDigits(number);
    mark(start, pos_, MmlStyle::Definition);
    context_.body = Body::Definition;
    definitionBody();
  }

  void definitionBody() {
    while (!atEnd() && !context_.inComment && context_.body == Body::Definition) {
      if (isBlank(here())) {
        ++pos_;
      } else if (!comment()) {
        definitionPart();
      }
    }
    if (context_.body != Body::Definition) plainRest();
  }

  void definitionPart() {
    const QChar c = here();
    if (c == u'}') {
      single(MmlStyle::Definition);
      context_.body = Body::LineStart;
    } else if (c == u'{' || c == u'=' || c == u',') {
      single(MmlStyle::Definition);
    } else if (c == u'|') {
      single(MmlStyle::Loop);
    } else if (isDigit(c)) {
      const qsizetype end = skipDigits(pos_);
      mark(pos_, end, MmlStyle::Number);
      pos_ = end;
    } else if (c == u'"') {
      const qsizetype close = line_.indexOf(u'"', pos_ + 1);
      const qsizetype end = close < 0 ? line_.size() : close + 1;
      mark(pos_, end, MmlStyle::Text);
      pos_ = end;
    } else {
      ++pos_;
    }
  }

  // Channel letters, each at most once, then a space or a tab: a channel line.
  bool channelLetters() {
    std::array<bool, 5> seen{};
    qsizetype end = pos_;
    while (isChannelLetter(at(end))) {
      bool& letter = seen[static_cast<std::size_t>(at(end).unicode() - u'A')];
      if (letter) return false;
      letter = true;
      ++end;
    }
    if (end == pos_ || !isBlank(at(end))) return false;
    mark(pos_, end, MmlStyle::Channel);
    pos_ = end;
    context_.body = Body::Channel;
    channelCommands();
    return true;
  }

  // A length: digits with dots, or % and a number of frames.
  void length(MmlStyle style) {
    qsizetype end = pos_;
    if (here() == u'%') {
      end = skipDigits(pos_ + 1);
      if (end == pos_ + 1) return;
    } else {
      end = skipDigits(pos_);
      if (end == pos_) return;
      while (at(end) == u'.') ++end;
    }
    mark(pos_, end, style);
    pos_ = end;
  }

  void number(bool signedNumber) {
    qsizetype start = pos_;
    if (signedNumber && (here() == u'-' || here() == u'+')) ++start;
    const qsizetype end = skipDigits(start);
    if (end == start) return;
    mark(pos_, end, MmlStyle::Number);
    pos_ = end;
  }

  void single(MmlStyle style) {
    mark(pos_, pos_ + 1, style);
    ++pos_;
  }

  void channelCommands() {
    while (!atEnd() && !context_.inComment) {
      if (isBlank(here())) {
        ++pos_;
      } else if (!comment()) {
        channelCommand();
      }
    }
  }

  void channelCommand() {
    const QChar c = here();
    if (isNoteLetter(c)) {
      const qsizetype start = pos_++;
      while (isAccidental(here())) ++pos_;
      mark(start, pos_, MmlStyle::Note);
      length(MmlStyle::Length);
    } else if (c == u'r') {
      single(MmlStyle::Rest);
      length(MmlStyle::Length);
    } else if (c == u'^') {
      single(MmlStyle::Note);
      length(MmlStyle::Length);
    } else if (c == u'&') {
      single(MmlStyle::Note);
    } else if (c == u'l') {
      single(MmlStyle::Command);
      length(MmlStyle::Number);
    } else if (c == u'o' || c == u't' || c == u'v' || c == u'q' || c == u'k') {
      single(MmlStyle::Command);
      number(c == u'k');
    } else if (c == u'@') {
      const qsizetype start = pos_;
      pos_ += at(pos_ + 1) == u'v' ? 2 : 1;
      mark(start, pos_, MmlStyle::Command);
      number(false);
    } else if (c == u'>' || c == u'<') {
      single(MmlStyle::Command);
    } else if (c == u'[' || c == u'|') {
      single(MmlStyle::Loop);
    } else if (c == u']') {
      const qsizetype start = pos_;
      pos_ = skipDigits(pos_ + 1);
      mark(start, pos_, MmlStyle::Loop);
    } else if (c == u'L') {
      single(MmlStyle::LoopPoint);
    } else {
      ++pos_;
    }
  }

  QStringView line_;
  LineContext context_;
  qsizetype pos_ = 0;
  std::vector<StyledSpan> spans_;
};

}  // namespace

int LineContext::toState() const { return static_cast<int>(body) | (inComment ? 4 : 0); }

LineContext LineContext::fromState(int state) {
  if (state < 0) return {};
  const int body = state & 3;
  return {body <= 2 ? static_cast<Body>(body) : Body::LineStart, (state & 4) != 0};
}

ClassifiedLine classifyMmlLine(QStringView line, LineContext context) {
  return LineReader(line, context).read();
}

}  // namespace tambrel::mmltext
