// The source path and the two transfers between the source file and the editor.
#include "app/TambrelCtrl.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

// Says what could not be done to which file, and the system's reason.
void showFileFailure(const char* what, const QString& path, const std::string& reason) {
  const QString message = QStringLiteral("Could not %1 \"%2\": %3")
                              .arg(QLatin1String(what), platform::lastPathComponent(path),
                                   QString::fromStdString(reason));
  platform::Alert::alertWithMessageText(message, QStringLiteral("OK"), QString(), QString(), path)
      .runModal();
}

// What the user wants done with a file that the editor's text would replace
// though it is not that file's content.
int askToReplace(const QString& path) {
  return platform::Alert::alertWithMessageText(
             QStringLiteral("\"%1\" already exists. Replace it?")
                 .arg(platform::lastPathComponent(path)),
             QStringLiteral("Replace"), QStringLiteral("Save As…"), QStringLiteral("Cancel"),
             QStringLiteral("The editor does not show what it holds: replacing it loses that."))
      .runModal();
}

}  // namespace

void TambrelCtrl::dispFilename(const std::optional<QString>& path) {
  if (!path) return;
  name_file = *path;
  file.setStringValue(platform::lastPathComponent(*path));
  readTextFromFile();
}

void TambrelCtrl::readTextFromFile() {
  if (!name_file) return;
  Result<QString, document::ReadFailure> loaded = source_file.read(*name_file);
  if (!loaded) {
    // A file that is there but cannot be read must not look like an empty song.
    if (loaded.error().fileExists) showFileFailure("open", *name_file, loaded.error().reason);
    return;
  }
  save_cnt = -1;
  mainWin.setDocumentEdited(false);
  platform::TextStorage storage = editText.textStorage();
  storage.setString(QString());
  storage.appendString(*loaded);
  save_cnt = 0;
  if (live_check != nullptr) live_check->checkNow();
}

bool TambrelCtrl::saveTextToFile() {
  if (!name_file) return false;
  const QString path = *name_file;
  if (source_file.wouldReplaceOtherContent(path)) {
    const int answer = askToReplace(path);
    if (answer == platform::NSAlertOtherReturn) return false;
    if (answer == platform::NSAlertAlternateReturn) return saveData(true) == kGoOn;
    source_file.allowReplacing(path);
  }
  if (Result<void> saved = source_file.write(path, editText.textStorage()); !saved) {
    showFileFailure("save", path, saved.error().reason);
    return false;
  }
  editText.breakUndoCoalescing();
  mainWin.setDocumentEdited(false);
  save_cnt = 0;
  dropRecoveryCopy();
  return true;
}

}  // namespace tambrel
