/*
 * Fits a text view out as a music editor by attaching helper objects to its widget at setup. The
 * highlighter is made before the palette follower and the deferred formatting because both work
 * through it. From then on these two run by themselves on the editor's events and signals.
 */
#include "editor/EditorAids.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>

#include "editor/DeferredHighlighting.hpp"
#include "editor/EditorFont.hpp"
#include "editor/HoverHelp.hpp"
#include "editor/LineNumberGutter.hpp"
#include "editor/MessageLinks.hpp"
#include "editor/MmlHighlighter.hpp"
#include "editor/WindowTitle.hpp"

namespace tambrel::editor {
namespace {

// Gives the highlighter the editor's palette whenever the system's changes,
// so that a switch between a light and a dark theme keeps the score readable.
class PaletteFollower : public QObject {
 public:
  PaletteFollower(QPlainTextEdit* editor, MmlHighlighter* highlighter)
      : QObject(editor), editor_(editor), highlighter_(highlighter) {
    editor->installEventFilter(this);
  }

 protected:
  // The event is only observed: the base class returns false, so the editor still handles its own
  // palette change.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == editor_ && event->type() == QEvent::PaletteChange) {
      highlighter_->setPalette(editor_->palette());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPlainTextEdit* editor_;
  MmlHighlighter* highlighter_;
};

}  // namespace

void installEditorAids(platform::TextView editor, platform::TextView resultView,
                       platform::Window mainWindow, platform::TextField fileNameField,
                       std::function<QString()> sourcePath) {
  QPlainTextEdit* edit = editor.widget();
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system's fixed font brings its own size, so the editor's is carried over.
  fixed.setPointSizeF(edit->font().pointSizeF());
  applyEditorFont(edit, fixed);
  auto* highlighter = new MmlHighlighter(edit->document(), edit->palette());
  new PaletteFollower(edit, highlighter);
  // Takes over the highlighter's connection to the document, so it must come after the
  // highlighter, which owns it.
  new DeferredHighlighting(highlighter, edit, DeferredHighlighting::Rest::InIdleSlices);
  LineNumberGutter::attach(edit);
  showHoverHelp(edit);
  new MessageLinks(resultView.widget(), edit, std::move(sourcePath));
  titleAfterFileName(mainWindow, fileNameField);
}

}  // namespace tambrel::editor
