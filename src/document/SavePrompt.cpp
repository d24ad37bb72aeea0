// The save prompt that guards every operation dropping the editor's text, and
// the save it may lead to.
#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "document/DefaultFileName.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {

int TambrelCtrl::shouldCloseWithSave(bool ask) {
  if (state::save_cnt == 0) return 1;
  const int choice = platform::Alert::alertWithMessageText(
                         QStringLiteral("Do you want to close without save?"),
                         QStringLiteral("Save"), QStringLiteral("Close without Save"),
                         QStringLiteral("Cancel"), QStringLiteral("you might be lost data!!"))
                         .runModal();
  if (choice == -1) return 0;
  if (choice == 0) return 1;
  return saveData(ask) != 0 ? 1 : 0;
}

int TambrelCtrl::saveData(bool ask) {
  if (!state::name_file) state::name_file = document::defaultFileName;
  if (ask) {
    platform::SavePanel panel = platform::SavePanel::savePanel();
    if (panel.runModalForDirectory(platform::stringByDeletingLastPathComponent(*state::name_file),
                                   platform::lastPathComponent(*state::name_file)) != 1) {
      return 0;
    }
    state::name_file = panel.filename();
    file.setStringValue(platform::lastPathComponent(panel.filename()));
  }
  // A save that failed must stop whatever asked for it, or the text is lost.
  return saveTextToFile() ? 1 : 0;
}

}  // namespace tambrel
