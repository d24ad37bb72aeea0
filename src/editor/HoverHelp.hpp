#pragma once

class QPlainTextEdit;

namespace tambrel::editor {

// The tooltip where the mouse rests on the editor's text: the messages of
// the problems marked there.
void showHoverHelp(QPlainTextEdit* editor);

}  // namespace tambrel::editor
