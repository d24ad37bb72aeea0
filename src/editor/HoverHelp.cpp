#include "editor/HoverHelp.hpp"

#include <QFile>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

#include "editor/ProblemMarks.hpp"
#include "mmltext/CommandReference.hpp"
#include "mmltext/MmlClassification.hpp"
#include "mmltext/MmlVocabulary.hpp"

namespace tambrel::editor {
namespace {

using mmltext::MmlStyle;

// What the reference tells of: the commands, the repeats and the loop point,
// and the tie and the slur, which are styled as notes.
bool isCommand(MmlStyle style) {
  return style == MmlStyle::Command || style == MmlStyle::Loop || style == MmlStyle::LoopPoint ||
         style == MmlStyle::Note;
}

class HoverHelp : public QObject {
 public:
  // Found by name: the class has no meta-object of its own to be found by.
  static HoverHelp* of(QPlainTextEdit* editor) {
    return static_cast<HoverHelp*>(editor->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
  }

  explicit HoverHelp(QPlainTextEdit* editor)
      : QObject(editor), editor_(editor), viewport_(editor->viewport()) {
    setObjectName(name());
    viewport_->installEventFilter(this);
  }

  mmltext::CommandReference reference;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The editor is not asked for its viewport here: the viewport's last
    // events come while the editor is being destroyed.
    if (event->type() != QEvent::ToolTip || watched != viewport_) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = helpAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, viewport_);
    }
    return true;
  }

 private:
  static QString name() { return QStringLiteral("tambrel-hover-help"); }

  QString helpAt(const QPoint& point) const {
    QTextCursor place = editor_->cursorForPosition(point);
    // The character under the mouse: the one before the nearest boundary
    // when that boundary lies right of the mouse.
    if (editor_->cursorRect(place).x() > point.x() && !place.atBlockStart()) {
      place.movePosition(QTextCursor::PreviousCharacter);
    }
    const QTextBlock block = place.block();
    if (place.positionInBlock() >= block.length() - 1) return {};
    const QString problems = problemMessagesAt(editor_, place.position());
    if (!problems.isEmpty()) return problems;
    return commandAt(block, place.positionInBlock());
  }

  QString commandAt(const QTextBlock& block, int column) const {
    const QString text = block.text();
    const int previousState = block.previous().isValid() ? block.previous().userState() : -1;
    const mmltext::ClassifiedLine line =
        mmltext::classifyMmlLine(text, mmltext::LineContext::fromState(previousState));
    const mmltext::StyledSpan* command = nullptr;
    const mmltext::StyledSpan* previous = nullptr;
    for (const mmltext::StyledSpan& span : line.spans) {
      if (column < span.start) break;
      if (column < span.start + span.length) {
        if (isCommand(span.style)) command = &span;
        // A number belongs to the command written just before it.
        const bool argument = span.style == MmlStyle::Number && previous != nullptr &&
                              isCommand(previous->style) &&
                              previous->start + previous->length == span.start;
        if (argument) command = previous;
        break;
      }
      previous = &span;
    }
    if (command == nullptr) return {};
    const mml::CommandInfo* info =
        mmltext::MmlVocabulary::instance().commandAt(text, command->start);
    if (info == nullptr) return {};
    return reference.lineFor(
        QString::fromUtf8(info->spelling.data(), static_cast<qsizetype>(info->spelling.size())));
  }

  QPlainTextEdit* editor_;
  QWidget* viewport_;
};

}  // namespace

void showHoverHelp(QPlainTextEdit* editor) { new HoverHelp(editor); }

void useCommandReference(platform::TextView editor, const QString& markdownPath) {
  HoverHelp* help = HoverHelp::of(editor.widget());
  QFile page(markdownPath);
  if (help == nullptr || !page.open(QIODevice::ReadOnly)) return;
  help->reference = mmltext::CommandReference::fromMarkdown(QString::fromUtf8(page.readAll()));
}

}  // namespace tambrel::editor
