// File > Open Recent: the files opened and saved last, opened as Open opens one.
#include <QFileInfo>

#include "app/TambrelCtrl.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

// A list that could not be kept is worth a word, not a dialog.
void reportUnkept(platform::Window window,
                  const Result<void, platform::SettingsWriteFailure>& kept) {
  if (!kept) {
    window.showStatusMessage(QStringLiteral("The recent files could not be kept: %1: %2")
                                 .arg(kept.error().file, kept.error().reason));
  }
}

}  // namespace

void TambrelCtrl::createRecentMenu() {
  recentMenu.removeAllItems();
  const QStringList paths = recent_files.paths();
  for (const QString& path : paths) {
    recentMenu.addItem(platform::lastPathComponent(path) + QStringLiteral("  —  ") +
                           platform::stringByDeletingLastPathComponent(path),
                       [this, path] { openRecent(path); });
  }
  recentMenu.setEnabled(!paths.isEmpty());
}

void TambrelCtrl::rememberRecent(const QString& path) {
  reportUnkept(mainWin, recent_files.add(platform::absolutePath(path)));
  createRecentMenu();
}

void TambrelCtrl::openRecent(const QString& path) {
  if (shouldCloseWithSave(false) == kStop) return;
  if (!QFileInfo::exists(path)) {
    mainWin.showStatusMessage(
        QStringLiteral("\"%1\" is no longer there.").arg(platform::lastPathComponent(path)));
    reportUnkept(mainWin, recent_files.remove(path));
    createRecentMenu();
    return;
  }
  openChosenFile(path);
}

}  // namespace tambrel
