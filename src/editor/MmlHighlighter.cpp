#include "editor/MmlHighlighter.hpp"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace tambrel::editor {
namespace {

using mmltext::MmlStyle;

// A null light colour means the style gets no formatting at all.
struct Look {
  const char* light;  // on a light background
  const char* dark;   // on a dark background
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

Look lookOf(MmlStyle style) {
  switch (style) {
    case MmlStyle::Plain:
      return {nullptr, nullptr};
    case MmlStyle::Comment:
      return {"#6e7781", "#8b949e", false, true};
    case MmlStyle::Directive:
      return {"#a0309a", "#f778ba", true};
    case MmlStyle::Text:
      return {"#0a3069", "#a5d6ff"};
    case MmlStyle::Definition:
      return {"#953800", "#ffa657", true};
    case MmlStyle::Channel:
      return {"#cf222e", "#ff7b72", true};
    case MmlStyle::Note:
      return {"#0550ae", "#79c0ff"};
    case MmlStyle::Rest:
      return {"#57606a", "#adbac7"};
    case MmlStyle::Length:
      return {"#0a7e8c", "#56d4dd"};
    case MmlStyle::Command:
      return {"#bc4c00", "#f0883e"};
    case MmlStyle::Number:
      return {"#6639ba", "#d2a8ff"};
    case MmlStyle::Loop:
      return {"#1a7f37", "#7ee787"};
    case MmlStyle::LoopPoint:
      return {"#116329", "#56d364", true, false, true};
  }
  return {nullptr, nullptr};
}

// The ordinary context is kept as -1, the state of a line not yet
// highlighted, so that highlighting stops where a change's effect ends rather
// than going on through every new line.
int stateOf(const mmltext::LineContext& next) {
  return next == mmltext::LineContext{} ? -1 : next.toState();
}

// Lightness runs from 0 to 255, so 128 splits it in the middle.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

// Whether a style sets the colour alone: a blank in it looks as a plain one,
// in any font.
bool onlyColoured(MmlStyle style) {
  const Look look = lookOf(style);
  return look.light != nullptr && !look.bold && !look.italic && !look.underline;
}

bool onlyBlanks(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

MmlHighlighter::MmlHighlighter(QTextDocument* document, const QPalette& palette)
    : LineHighlighter(document) {
  chooseFormats(palette);
}

void MmlHighlighter::setPalette(const QPalette& palette) {
  chooseFormats(palette);
  rehighlight();
}

void MmlHighlighter::chooseFormats(const QPalette& palette) {
  // The array's size comes from LoopPoint, so LoopPoint must stay the last style and the values
  // must run from 0 without gaps; a style added after it would index past the end.
  for (std::size_t style = 0; style < styleCount; ++style) {
    formats_[style] = formatFor(static_cast<MmlStyle>(style), palette);
  }
}

QTextCharFormat MmlHighlighter::formatFor(MmlStyle style, const QPalette& palette) {
  QTextCharFormat format;
  const Look look = lookOf(style);
  if (look.light == nullptr) return format;
  format.setForeground(QColor(QLatin1String(isDark(palette) ? look.dark : look.light)));
  if (look.bold) format.setFontWeight(QFont::Bold);
  if (look.italic) format.setFontItalic(true);
  if (look.underline) format.setFontUnderline(true);
  return format;
}

int MmlHighlighter::styleLine(const QString& text, int previousState, Ranges* ranges) {
  const mmltext::LineContext context = mmltext::LineContext::fromState(previousState);
  if (ranges == nullptr) return stateOf(mmltext::nextMmlLineContext(text, context));
  const mmltext::ClassifiedLine line = mmltext::classifyMmlLine(text, context);
  const int state = stateOf(line.next);
  ranges->reserve(static_cast<qsizetype>(line.spans.size()));
  std::size_t lastStyle = 0;
  for (const mmltext::StyledSpan& span : line.spans) {
    const auto style = static_cast<std::size_t>(span.style);
    if (span.style == MmlStyle::Plain || span.length == 0) continue;
    auto start = static_cast<int>(span.start);
    auto length = static_cast<int>(span.length);
    if (!ranges->isEmpty()) {
      QTextLayout::FormatRange& previous = ranges->back();
      // Blanks after a span coloured and nothing else take its colour, which
      // shows on no blank: the layout shapes each range apart, and a line of
      // notes between blanks would otherwise be shaped a character at a time.
      if (onlyColoured(static_cast<MmlStyle>(lastStyle)) &&
          onlyBlanks(QStringView(text).sliced(previous.start + previous.length,
                                              start - previous.start - previous.length))) {
        previous.length = start - previous.start;
      }
      if (lastStyle == style && previous.start + previous.length == start) {
        previous.length += length;
        continue;
      }
    }
    // Likewise the blanks before such a span, after a bold one (a channel
    // line's letters) or at the line's start, so they are not shaped apart.
    const int gap = ranges->isEmpty() ? 0 : ranges->back().start + ranges->back().length;
    if (onlyColoured(span.style) && onlyBlanks(QStringView(text).sliced(gap, start - gap))) {
      length += start - gap;
      start = gap;
    }
    ranges->append({start, length, formats_[style]});
    lastStyle = style;
  }
  return state;
}

}  // namespace tambrel::editor
