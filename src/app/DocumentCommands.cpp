// The document commands: New, Open, Save, Save As, Revert, the quit command
// and closing the main window.
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {

bool TambrelCtrl::windowShouldClose(Sender) {
  if (shouldCloseWithSave(false) == kStop) return false;
  // Comes after the question, so a close that the user stops leaves the recovery copy in place.
  dropRecoveryCopy();
  // Ending the application closes this window without asking again.
  platform::Application::terminate(this);
  return true;
}

// The result is not needed: windowShouldClose ends the application itself once the user agrees, so
// quitting and closing ask the same question.
void TambrelCtrl::appShouldTerminate(Sender sender) { windowShouldClose(sender); }

void TambrelCtrl::DoNewMenu(Sender) {
  if (shouldCloseWithSave(false) == kStop) return;
  dropRecoveryCopy();
  // Comes before startNewText, which is given the name held in name_file.
  dispFilename(platform::stringByAppendingPathComponent(platform::NSHomeDirectory(),
                                                        document::defaultFileName));
  editText.textStorage().setString(QString());
  source_file.startNewText(*name_file);
  dropRecoveryCopy();
}

void TambrelCtrl::DoSaveMenu(Sender) { saveData(false); }

void TambrelCtrl::DoSaveAsMenu(Sender) { saveData(true); }

void TambrelCtrl::DoRevertMenu(Sender) {
  if (shouldCloseWithSave(false) == kStop) return;
  dropRecoveryCopy();
  readTextFromFile();
}

void TambrelCtrl::openBtn(Sender) {
  if (shouldCloseWithSave(false) == kStop) return;
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  const QString folder =
      name_file ? platform::stringByDeletingLastPathComponent(*name_file) : QString();
  // Cancelling the panel returns before openChosenFile, so the song on screen and its recovery
  // copy stay as they were.
  if (panel.runModalForDirectory(folder, QString(), {document::kSourceFileType}) !=
      platform::NSOKButton) {
    return;
  }
  openChosenFile(panel.filename());
}

// The common end of openBtn and openExample. It does not ask about unsaved changes; a caller must
// have done so with shouldCloseWithSave first.
void TambrelCtrl::openChosenFile(const QString& path) {
  dropRecoveryCopy();
  dispFilename(path);
  rememberRecent(path);
}

}  // namespace tambrel
