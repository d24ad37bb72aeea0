#include "editor/MessageLinks.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "editor/DeferredHighlighting.hpp"
#include "editor/LineHighlighter.hpp"
#include "mmltext/MessagePlace.hpp"
#include "platform/Window.hpp"

namespace tambrel::editor {
namespace {

// Underlines, in the link colour, every line that names a place in the source file.
class LinkHighlighter : public LineHighlighter {
 public:
  LinkHighlighter(QPlainTextEdit* view, MessageLinks::SourcePath sourcePath, QObject* owner)
      : LineHighlighter(owner), view_(view), sourcePath_(std::move(sourcePath)) {
    setDocument(view->document());
  }

 protected:
  int styleLine(const QString& text, int, Ranges* ranges) override {
    // Every line ends in the one state there is.
    if (ranges == nullptr || text.isEmpty() || !mmltext::messagePlace(text, sourcePath_()))
      return -1;
    QTextCharFormat link;
    link.setForeground(view_->palette().color(QPalette::Link));
    link.setFontUnderline(true);
    ranges->append({0, static_cast<int>(text.size()), link});
    return -1;
  }

 private:
  QPlainTextEdit* view_;
  MessageLinks::SourcePath sourcePath_;
};

}  // namespace

MessageLinks::MessageLinks(QPlainTextEdit* resultView, QPlainTextEdit* editor,
                           SourcePath sourcePath)
    : QObject(resultView),
      resultView_(resultView),
      viewport_(resultView->viewport()),
      editor_(editor),
      sourcePath_(std::move(sourcePath)) {
  // A long output's links are formatted as its lines come into view: formats
  // for all of them would give each of its lines a layout of its own.
  new DeferredHighlighting(new LinkHighlighter(resultView, sourcePath_, this), resultView,
                           DeferredHighlighting::Rest::WhenShown);
  // Arrow keys move a cursor through the messages, so that Enter can pick one;
  // nothing makes the view editable.
  resultView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  viewport_->setMouseTracking(true);
  viewport_->installEventFilter(this);
  resultView->installEventFilter(this);
}

bool MessageLinks::isLink(const QString& line) const {
  return mmltext::messagePlace(line, sourcePath_()).has_value();
}

bool MessageLinks::activate(const QString& message) {
  const std::optional<mmltext::MessagePlace> place = mmltext::messagePlace(message, sourcePath_());
  if (!place) return false;
  QTextDocument* document = editor_->document();
  // The raw text has one character between blocks, so its positions are the document's.
  const std::optional<qsizetype> position = mmltext::positionOfPlace(*place, document->toRawText());
  if (!position) return false;
  QWidget* window = editor_->window();
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  platform::Window(window).makeKeyAndOrderFront();
  QTextCursor cursor(document);
  cursor.setPosition(static_cast<int>(*position));
  editor_->setTextCursor(cursor);
  editor_->setFocus(Qt::OtherFocusReason);
  return true;
}

bool MessageLinks::eventFilter(QObject* watched, QEvent* event) {
  // Only pointers are compared here: the filter also hears the views' last
  // events while they are being destroyed.
  if (watched == viewport_) {
    if (event->type() == QEvent::MouseButtonPress) {
      pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      // A drag selects text; only a click follows the link.
      if (mouse->button() == Qt::LeftButton &&
          (at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        activate(resultView_->cursorForPosition(at).block().text());
      }
    } else if (event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      const bool overLink = isLink(resultView_->cursorForPosition(at).block().text());
      viewport_->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
  } else if (watched == resultView_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      QTextCursor selected = resultView_->textCursor();
      selected.setPosition(selected.selectionStart());
      return activate(selected.block().text());
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tambrel::editor
