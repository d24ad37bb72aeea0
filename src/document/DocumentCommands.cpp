// The document commands: New, Open, Save, Save As, Revert, the quit command
// and closing the main window.
#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "document/DefaultFileName.hpp"
#include "document/SourceEncoding.hpp"
#include "platform/Application.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {

bool TambrelCtrl::windowShouldClose(Sender) {
  if (shouldCloseWithSave(false) == 0) return false;
  // Ending the application closes this window without asking again.
  platform::Application::terminate(this);
  return true;
}

void TambrelCtrl::appShouldTerminate(Sender sender) { windowShouldClose(sender); }

void TambrelCtrl::DoNewMenu(Sender) {
  if (shouldCloseWithSave(false) == 0) return;
  dispFilename(platform::stringByAppendingPathComponent(platform::NSHomeDirectory(),
                                                        document::defaultFileName));
  editText.textStorage().setString(QString());
  document::source_encoding = document::SourceEncoding::Utf8;
}

void TambrelCtrl::DoSaveMenu(Sender) { saveData(false); }

void TambrelCtrl::DoSaveAsMenu(Sender) { saveData(true); }

void TambrelCtrl::DoRevertMenu(Sender) {
  if (shouldCloseWithSave(false) == 0) return;
  readTextFromFile();
}

void TambrelCtrl::openBtn(Sender) {
  if (shouldCloseWithSave(false) == 0) return;
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  if (panel.runModal() != 1) return;
  dispFilename(panel.filename());
}

}  // namespace tambrel
