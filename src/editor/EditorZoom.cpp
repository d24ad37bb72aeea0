/*
 * Each zoom step reads the editor's current point size, changes it by one and applies it through
 * one function that limits the range.
 */
#include "editor/EditorZoom.hpp"

#include <QPlainTextEdit>
#include <algorithm>

#include "editor/EditorFont.hpp"

namespace tambrel::editor {
namespace {

// The size before any zoom, kept on the editor so that a reset finds it.
constexpr const char* kUnzoomedProperty = "tambrelUnzoomedPointSize";
constexpr double kSmallest = 6;
constexpr double kLargest = 72;

void setPointSize(QPlainTextEdit* edit, double size) {
  // Only the first call stores the size; a later one would overwrite it with a zoomed size.
  if (!edit->property(kUnzoomedProperty).isValid()) {
    edit->setProperty(kUnzoomedProperty, edit->font().pointSizeF());
  }
  QFont font = edit->font();
  // At 72 a step up asks for 73 and gets 72.
  font.setPointSizeF(std::clamp(size, kSmallest, kLargest));
  applyEditorFont(edit, font);
}

}  // namespace

void zoomEditorIn(platform::TextView editor) {
  setPointSize(editor.widget(), editor.widget()->font().pointSizeF() + 1);
}

void zoomEditorOut(platform::TextView editor) {
  setPointSize(editor.widget(), editor.widget()->font().pointSizeF() - 1);
}

void resetEditorZoom(platform::TextView editor) {
  const QVariant unzoomed = editor.widget()->property(kUnzoomedProperty);
  // No stored size means that no zoom has happened yet.
  if (unzoomed.isValid()) setPointSize(editor.widget(), unzoomed.toDouble());
}

}  // namespace tambrel::editor
