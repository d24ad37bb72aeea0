#pragma once

#include <QString>

#include "platform/TextView.hpp"

class QPlainTextEdit;

namespace tambrel::editor {

// The tooltip where the mouse rests on the editor's text: the messages of
// the problems marked there, or else the reference's line of the command
// there (with its number).
void showHoverHelp(QPlainTextEdit* editor);

// Gives the tooltips of commands the lines of the reference page at
// markdownPath (docs/mml.md in the bundle); commands have none until then,
// nor when the page cannot be read.
void useCommandReference(platform::TextView editor, const QString& markdownPath);

}  // namespace tambrel::editor
