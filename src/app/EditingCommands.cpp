// Everyday editing: find and replace, going to a line, comments, the zoom.
#include "app/TambrelCtrl.hpp"
#include "editor/EditorZoom.hpp"
#include "editor/LineComments.hpp"

namespace tambrel {

// Finding and replacing share one bar, so findNext and findPrevious work on the same findBar that
// this command shows.
void TambrelCtrl::findMenu(Sender) { findBar.showFind(); }

void TambrelCtrl::replaceMenu(Sender) { findBar.showReplace(); }

void TambrelCtrl::findNextMenu(Sender) { findBar.findNext(); }

void TambrelCtrl::findPreviousMenu(Sender) { findBar.findPrevious(); }

void TambrelCtrl::goToLineMenu(Sender) { goToLineBar.show(); }

// Comments and zoom keep nothing in the controller: the helpers get the editor view and work on it
// directly.
void TambrelCtrl::toggleCommentMenu(Sender) { editor::toggleLineComments(editText); }

void TambrelCtrl::zoomInMenu(Sender) { editor::zoomEditorIn(editText); }

void TambrelCtrl::zoomOutMenu(Sender) { editor::zoomEditorOut(editText); }

void TambrelCtrl::zoomResetMenu(Sender) { editor::resetEditorZoom(editText); }

}  // namespace tambrel
