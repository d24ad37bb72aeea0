#include "editor/HoverHelp.hpp"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QToolTip>

#include "editor/ProblemMarks.hpp"

namespace tambrel::editor {
namespace {

class HoverHelp : public QObject {
 public:
  explicit HoverHelp(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
    editor->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != editor_->viewport() || event->type() != QEvent::ToolTip) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = helpAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, editor_->viewport());
    }
    return true;
  }

 private:
  QString helpAt(const QPoint& point) const {
    const QTextCursor place = editor_->cursorForPosition(point);
    // Past the end of a line is no place on it.
    if (editor_->cursorRect(place).right() + editor_->fontMetrics().averageCharWidth() <
        point.x()) {
      return {};
    }
    return problemMessagesAt(editor_, place.position());
  }

  QPlainTextEdit* editor_;
};

}  // namespace

void showHoverHelp(QPlainTextEdit* editor) { new HoverHelp(editor); }

}  // namespace tambrel::editor
