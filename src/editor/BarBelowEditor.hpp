#pragma once

class QPlainTextEdit;
class QWidget;

namespace tambrel::editor {

// Puts bar under the editor (under its frame, when the line numbers share
// one with it) in its window's layout, hidden until it is asked for.
void placeBarBelowEditor(QPlainTextEdit* editor, QWidget* bar);

}  // namespace tambrel::editor
