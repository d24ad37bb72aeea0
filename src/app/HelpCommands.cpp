// The Help menu: the dialect's reference, the example songs, what the program is.
#include <QDir>

#include "app/TambrelCtrl.hpp"
#include "document/ExampleCopies.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "tambrel/common/bundle_layout.hpp"

namespace tambrel {

void TambrelCtrl::mmlReferenceMenu(Sender) {
  referenceWin.showPage(platform::Bundle::mainBundle().pathOf(bundle::kMmlReference));
}

void TambrelCtrl::createExamplesMenu() {
  // Emptied first, so that calling this again does not list the songs twice.
  examplesMenu.removeAllItems();
  const QDir examples(platform::Bundle::mainBundle().pathOf(bundle::kExamples));
  const QStringList songs = examples.entryList({QStringLiteral("*.") + document::kSourceFileType},
                                               QDir::Files, QDir::Name);
  for (const QString& song : songs) {
    const QString path = examples.filePath(song);
    // The path is captured by value because the loop's variable is gone when the entry is chosen.
    // The controller is captured by pointer and must outlive the entry.
    examplesMenu.addItem(song, [this, path] { openExample(path); });
  }
  // A folder that is missing or holds no songs gives an empty list, and the submenu is then
  // disabled.
  examplesMenu.setEnabled(!songs.isEmpty());
}

// Opens a copy in the user's data folder, not the bundled song, so that saving does not write to
// the bundle. The question about unsaved changes comes first: a user who stops there gets no copy
// made.
void TambrelCtrl::openExample(const QString& examplePath) {
  if (shouldCloseWithSave(false) == kStop) return;
  const QString folder = platform::stringByAppendingPathComponent(platform::userDataFolder(),
                                                                  QStringLiteral("examples"));
  const Result<QString> copy = document::copyExample(examplePath, folder);
  if (!copy) {
    platform::Alert::alertWithMessageText(QStringLiteral("Could not copy \"%1\" to \"%2\": %3")
                                              .arg(platform::lastPathComponent(examplePath), folder,
                                                   QString::fromStdString(copy.error().reason)),
                                          QStringLiteral("OK"), QString(), QString(), QString())
        .runModal();
    return;
  }
  // Opens the path that copyExample gave back instead of building one here, so the choice of the
  // copy's name stays with copyExample.
  openChosenFile(*copy);
}

void TambrelCtrl::aboutMenu(Sender) {
  platform::Alert::alertWithMessageText(
      QStringLiteral("Tambrel %1").arg(QLatin1String(TAMBREL_VERSION)), QStringLiteral("OK"),
      QString(), QString(),
      QStringLiteral("An editor of NES chiptune music in MML, with its own compiler, "
                     "sound driver and player."))
      .runModal();
}

}  // namespace tambrel
