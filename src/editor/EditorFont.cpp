/*
 * Sets the font before measuring its space, since the tab distance is in pixels.
 */
#include "editor/EditorFont.hpp"

#include <QPlainTextEdit>

namespace tambrel::editor {

void applyEditorFont(QPlainTextEdit* editor, const QFont& font) {
  editor->setFont(font);
  editor->setTabStopDistance(8 * editor->fontMetrics().horizontalAdvance(u' '));
}

}  // namespace tambrel::editor
