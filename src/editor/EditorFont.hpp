#pragma once

class QFont;
class QPlainTextEdit;

namespace tambrel::editor {

// Sets the editor's font, with tab stops of eight of its spaces.
void applyEditorFont(QPlainTextEdit* editor, const QFont& font);

}  // namespace tambrel::editor
