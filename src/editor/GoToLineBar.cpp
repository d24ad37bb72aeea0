/*
 * Moves the editor's cursor to a typed line number. Opening the bar fills in the current line,
 * Return jumps and closes, and closing by either key hands the keyboard back to the editor. The
 * field counts lines from 1, while the document counts its blocks from 0.
 */
#include "editor/GoToLineBar.hpp"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

#include "editor/BarBelowEditor.hpp"

namespace tambrel::editor {
namespace {

class GoToLineWidget : public QWidget {
 public:
  explicit GoToLineWidget(QPlainTextEdit* editor) : editor_(editor) {
    setObjectName(QStringLiteral("goToLineBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Go to line:"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("goToLineField"));
    // Refuses letters as they are typed, but the field can still be empty or hold 0 when Return is
    // pressed.
    field_->setValidator(new QIntValidator(1, 999999999, field_));
    field_->installEventFilter(this);
    row->addWidget(field_);
    row->addStretch(1);
    placeBarBelowEditor(editor, this);
  }

  void open() {
    field_->setText(QString::number(editor_->textCursor().blockNumber() + 1));
    QWidget::show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool overriding = event->type() == QEvent::ShortcutOverride;
    if (watched != field_ || (!overriding && event->type() != QEvent::KeyPress)) {
      return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Escape belongs to the bar while it has the keyboard, not to Stop.
    if (key == Qt::Key_Escape) {
      event->accept();
      if (!overriding) close();
      // False lets the override event run its course; true keeps the key press that follows from
      // reaching the field.
      return !overriding;
    }
    if (overriding || (key != Qt::Key_Return && key != Qt::Key_Enter)) {
      return QWidget::eventFilter(watched, event);
    }
    goToLine();
    return true;
  }

 private:
  void goToLine() {
    bool number = false;
    const int line = field_->text().toInt(&number);
    // An empty field does not convert, and the bar stays open.
    if (!number) return;
    QTextDocument* document = editor_->document();
    // In a text of 120 lines, 500 becomes 120 and then block 119, and 0 becomes 1 and then block
    // 0, so the number stays within the document.
    const QTextBlock block =
        document->findBlockByNumber(std::clamp(line, 1, document->blockCount()) - 1);
    editor_->setTextCursor(QTextCursor(block));
    editor_->centerCursor();
    close();
  }

  void close() {
    hide();
    editor_->setFocus(Qt::OtherFocusReason);
  }

  QPlainTextEdit* editor_;
  QLineEdit* field_;
};

}  // namespace

GoToLineBar GoToLineBar::attach(platform::TextView editor) {
  return GoToLineBar(new GoToLineWidget(editor.widget()));
}

void GoToLineBar::show() { static_cast<GoToLineWidget*>(bar_)->open(); }

}  // namespace tambrel::editor
