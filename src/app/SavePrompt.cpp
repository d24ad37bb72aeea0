// The save prompt that guards every operation dropping the editor's text, and
// the save it may lead to.
#include "app/TambrelCtrl.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {

int TambrelCtrl::shouldCloseWithSave(bool ask) {
  if (save_cnt == 0) return kGoOn;
  const int choice = platform::Alert::alertWithMessageText(
                         QStringLiteral("Do you want to close without save?"),
                         QStringLiteral("Save"), QStringLiteral("Close without Save"),
                         QStringLiteral("Cancel"), QStringLiteral("you might be lost data!!"))
                         .runModal();
  if (choice == platform::NSAlertOtherReturn) return kStop;
  if (choice == platform::NSAlertAlternateReturn) return kGoOn;
  return saveData(ask) != kStop ? kGoOn : kStop;
}

int TambrelCtrl::saveData(bool ask) {
  // The full path, so that a later run started elsewhere finds the same file.
  if (!name_file) {
    name_file = platform::absolutePath(document::defaultFileName);
    source_file.startNewText(*name_file);
  }
  if (ask) {
    platform::SavePanel panel = platform::SavePanel::savePanel();
    panel.setAllowedFileTypes({document::kSourceFileType});
    if (panel.runModalForDirectory(platform::stringByDeletingLastPathComponent(*name_file),
                                   platform::lastPathComponent(*name_file)) !=
        platform::NSOKButton) {
      return kStop;
    }
    // The copy goes by the new name from now on.
    if (name_file != panel.filename()) {
      dropRecoveryCopy();
      recovery_due = true;
    }
    name_file = panel.filename();
    file.setStringValue(platform::lastPathComponent(panel.filename()));
    // The panel has asked about replacing a file that is there.
    source_file.allowReplacing(*name_file);
  }
  // A save that failed must stop whatever asked for it, or the text is lost.
  const bool saved = saveTextToFile();
  if (saved && ask) rememberRecent(*name_file);
  return saved ? kGoOn : kStop;
}

}  // namespace tambrel
