// The source path and the two transfers between the source file and the editor.
#include "app/TambrelCtrl.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

void showSaveFailure(const QString& path, const Failure& failure) {
  const QString message =
      QStringLiteral("Could not save \"%1\": %2")
          .arg(platform::lastPathComponent(path), QString::fromStdString(failure.reason));
  platform::Alert::alertWithMessageText(message, QStringLiteral("OK"), QString(), QString(), path)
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
  Result<QString> loaded = source_file.read(*name_file);
  if (!loaded) return;
  save_cnt = -1;
  mainWin.setDocumentEdited(false);
  platform::TextStorage storage = editText.textStorage();
  storage.setString(QString());
  storage.appendString(*loaded);
  save_cnt = 0;
}

bool TambrelCtrl::saveTextToFile() {
  if (!name_file) return false;
  const QString path = *name_file;
  if (Result<void> saved = source_file.write(path, editText.textStorage().string()); !saved) {
    showSaveFailure(path, saved.error());
    return false;
  }
  editText.breakUndoCoalescing();
  mainWin.setDocumentEdited(false);
  save_cnt = 0;
  return true;
}

}  // namespace tambrel
