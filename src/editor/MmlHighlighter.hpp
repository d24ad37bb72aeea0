#pragma once

#include <QPalette>
#include <QTextCharFormat>
#include <array>

#include "editor/LineHighlighter.hpp"
#include "mmltext/MmlClassification.hpp"

class QTextDocument;

namespace tambrel::editor {

// Shows MML's structure in a text document. It sets only the layout's
// formats, never the text, so it adds no undo step.
class MmlHighlighter : public LineHighlighter {
  Q_OBJECT

 public:
  MmlHighlighter(QTextDocument* document, const QPalette& palette);

  // Picks the colours that read well on this palette's background, and
  // highlights the whole text again.
  void setPalette(const QPalette& palette);

  // The format that shows a style on this palette.
  static QTextCharFormat formatFor(mmltext::MmlStyle style, const QPalette& palette);

 protected:
  int styleLine(const QString& text, int previousState, Ranges* ranges) override;

 private:
  void chooseFormats(const QPalette& palette);

  static constexpr std::size_t styleCount =
      static_cast<std::size_t>(mmltext::MmlStyle::LoopPoint) + 1;
  std::array<QTextCharFormat, styleCount> formats_;
};

}  // namespace tambrel::editor
