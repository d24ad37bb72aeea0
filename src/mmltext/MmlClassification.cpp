#include "mmltext/MmlClassification.hpp"

#include <array>
#include <cstddef>

#include "mmltext/LineComment.hpp"
#include "mmltext/MmlVocabulary.hpp"

namespace tambrel::mmltext {
namespace {

using Body = LineContext::Body;
using mml::CommandKind;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
// What a phrase's name is made of, after its '$'.
bool isNameCharacter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_';
}

// How a command shows: notes, ties and slurs as notes, rests, repeats and the
// loop point each in their own style, any other command as a command, so that
// a command new to the table shows without a change here.
MmlStyle styleOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::Note:
    case CommandKind::Tie:
    case CommandKind::Slur:
      return MmlStyle::Note;
    case CommandKind::Rest:
      return MmlStyle::Rest;
    case CommandKind::RepeatOpen:
    case CommandKind::RepeatBreak:
    case CommandKind::RepeatClose:
      return MmlStyle::Loop;
    case CommandKind::LoopPoint:
      return MmlStyle::LoopPoint;
    default:
      return MmlStyle::Command;
  }
}

// What a command takes shows as a length after a note or a rest, as part of
// the loop mark after a repeat's end (its count), else as a number.
MmlStyle argumentStyleAfter(MmlStyle command) {
  switch (command) {
    case MmlStyle::Note:
    case MmlStyle::Rest:
      return MmlStyle::Length;
    case MmlStyle::Loop:
      return MmlStyle::Loop;
    default:
      return MmlStyle::Number;
  }
}

// Whether a reading keeps the spans it finds, or gives the next line's
// context alone, for lines that need their state and no formats.
enum class Spans : bool { Kept, Skipped };

// Reads one line from left to right, keeping the spans it has found.
class LineReader {
 public:
  LineReader(QStringView line, LineContext context, Spans spans)
      : vocabulary_(MmlVocabulary::instance()), line_(line), context_(context), spans_(spans) {
    // Enough for a line of short commands between blanks, so that the spans
    // of a typical line take one allocation.
    if (spans_ == Spans::Kept) found_.reserve(static_cast<std::size_t>(line.size() / 2 + 1));
  }

  // Answers the context of the line after this one.
  LineContext read() {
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
        case Body::Phrase:
          phraseBody();
          break;
      }
    }
    // A channel line ends with its line, unless a comment carries it over.
    if (!context_.inComment && context_.body == Body::Channel) context_.body = Body::LineStart;
    return context_;
  }

  std::vector<StyledSpan> takeSpans() { return std::move(found_); }

 private:
  QChar at(qsizetype index) const { return index < line_.size() ? line_[index] : QChar(); }
  QChar here() const { return at(pos_); }
  bool atEnd() const { return pos_ >= line_.size(); }

  void mark(qsizetype start, qsizetype end, MmlStyle style) {
    if (spans_ == Spans::Kept && end > start) found_.push_back({start, end - start, style});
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

  bool startsComment() const {
    return here() == kLineComment || (here() == u'/' && at(pos_ + 1) == u'*');
  }

  // Takes a comment that starts here, to its end or the line's. Answers
  // whether there was one.
  bool comment() {
    if (here() == kLineComment) {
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
    } else if (const mml::DefinitionInfo* definition = vocabulary_.definitionAt(line_, pos_)) {
      definitionHead(*definition);
    } else if (!channelLetters()) {
      plainRest();
    }
  }

  // A directive's word runs to a blank or a comment, as the compiler reads it.
  bool endsDirectiveWord(qsizetype index) const {
    const QChar c = at(index);
    return c.isNull() || isBlank(c) || c == kLineComment || (c == u'/' && at(index + 1) == u'*');
  }

  void directive() {
    qsizetype end = pos_ + 1;
    while (!endsDirectiveWord(end)) ++end;
    const mml::DirectiveInfo* info = vocabulary_.directive(line_.sliced(pos_ + 1, end - pos_ - 1));
    if (info == nullptr) {
      plainRest();
      return;
    }
    mark(pos_, end, MmlStyle::Directive);
    pos_ = end;
    if (!info->takesText) {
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

  // The head and its number, then the body from here on, over lines up to its }.
  void definitionHead(const mml::DefinitionInfo& definition) {
    if (definition.kind == mml::DefinitionKind::Phrase) {
      phraseName();
      context_.body = Body::Phrase;
      phraseBody();
      return;
    }
    const qsizetype start = pos_;
    pos_ += static_cast<qsizetype>(definition.head.size());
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
    } else if (c == u'{' || c == u'=' || c == u',' || c == u'~' || c == u':') {
      // The ramp's '~' and the hold's ':' join values as the comma does.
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

  // '$' and the name after it, shown as the definitions are.
  void phraseName() {
    const qsizetype start = pos_++;
    while (isNameCharacter(here())) ++pos_;
    mark(start, pos_, MmlStyle::Definition);
  }

  // A phrase's = and braces as a definition's, the commands between them as
  // a channel line's, over lines up to its }.
  void phraseBody() {
    while (!atEnd() && !context_.inComment && context_.body == Body::Phrase) {
      if (isBlank(here())) {
        ++pos_;
      } else if (!comment()) {
        phrasePart();
      }
    }
    if (context_.body != Body::Phrase) plainRest();
  }

  void phrasePart() {
    if (here() == u'}') {
      single(MmlStyle::Definition);
      context_.body = Body::LineStart;
    } else if (here() == u'{' || here() == u'=') {
      single(MmlStyle::Definition);
    } else {
      channelCommand();
    }
  }

  // Channel letters, each at most once, then a space or a tab: a channel line.
  bool channelLetters() {
    std::array<bool, mml::kChannelCount> seen{};
    qsizetype end = pos_;
    while (const std::optional<mml::Channel> channel = vocabulary_.channelOf(at(end))) {
      bool& letter = seen[static_cast<std::size_t>(*channel)];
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

  // Where the argument that starts here ends, or here if there is none.
  qsizetype argumentEnd(mml::Argument argument) const {
    switch (argument) {
      case mml::Argument::None:
        return pos_;
      case mml::Argument::Length:
      case mml::Argument::OptionalLength:
        return lengthEnd();
      case mml::Argument::Number:
      case mml::Argument::OptionalNumber:
        return numberEnd(false);
      case mml::Argument::SignedNumber:
        return numberEnd(true);
    }
    return pos_;
  }

  // A length: digits with dots, or % and a number of frames.
  qsizetype lengthEnd() const {
    if (here() == u'%') {
      const qsizetype end = skipDigits(pos_ + 1);
      return end == pos_ + 1 ? pos_ : end;
    }
    qsizetype end = skipDigits(pos_);
    if (end == pos_) return pos_;
    while (at(end) == u'.') ++end;
    return end;
  }

  // A note's chord after its length, `:047` or `:047/2`, shows as its length does.
  void chord() {
    if (here() != u':') return;
    qsizetype end = skipDigits(pos_ + 1);
    if (end == pos_ + 1) return;
    if (at(end) == u'/' && skipDigits(end + 1) > end + 1) end = skipDigits(end + 1);
    mark(pos_, end, MmlStyle::Length);
    pos_ = end;
  }

  qsizetype numberEnd(bool signedNumber) const {
    qsizetype start = pos_;
    if (signedNumber && (here() == u'-' || here() == u'+')) ++start;
    const qsizetype end = skipDigits(start);
    return end == start ? pos_ : end;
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
    const qsizetype start = pos_;
    if (here() == u'$' && isNameCharacter(at(pos_ + 1))) {
      phraseName();
    } else if (vocabulary_.isNoteLetter(here())) {
      ++pos_;
      while (vocabulary_.isAccidental(here())) ++pos_;
      command(start, mml::commandInfo(CommandKind::Note));
      chord();
    } else if (const mml::CommandInfo* info = vocabulary_.commandAt(line_, pos_)) {
      pos_ += static_cast<qsizetype>(info->spelling.size());
      command(start, *info);
    } else {
      ++pos_;
    }
  }

  // The command's word, from `start` to here, then what it takes: one span
  // when the two show alike.
  void command(qsizetype start, const mml::CommandInfo& info) {
    const MmlStyle style = styleOf(info.kind);
    const MmlStyle argumentStyle = argumentStyleAfter(style);
    const qsizetype end = argumentEnd(info.argument);
    if (argumentStyle == style) {
      mark(start, end, style);
    } else {
      mark(start, pos_, style);
      mark(pos_, end, argumentStyle);
    }
    pos_ = end;
  }

  const MmlVocabulary& vocabulary_;
  QStringView line_;
  LineContext context_;
  qsizetype pos_ = 0;
  Spans spans_;
  std::vector<StyledSpan> found_;
};

}  // namespace

int LineContext::toState() const { return static_cast<int>(body) | (inComment ? 4 : 0); }

LineContext LineContext::fromState(int state) {
  if (state < 0) return {};
  const int body = state & 3;
  return {static_cast<Body>(body), (state & 4) != 0};
}

ClassifiedLine classifyMmlLine(QStringView line, LineContext context) {
  LineReader reader(line, context, Spans::Kept);
  const LineContext next = reader.read();
  return {reader.takeSpans(), next};
}

LineContext nextMmlLineContext(QStringView line, LineContext context) {
  return LineReader(line, context, Spans::Skipped).read();
}

}  // namespace tambrel::mmltext
