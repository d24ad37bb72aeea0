// The recovery copy of unsaved text: kept a moment after typing stops,
// dropped when the text is saved or let go, offered back at the next start
// when the program ended without a word (a kill, a crash, a power failure);
// and the end asked for by a signal, which keeps the copy.
#include <QLocale>
#include <QTimer>

#include "app/TambrelCtrl.hpp"
#include "document/RecoveryFile.hpp"
#include "platform/Application.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "platform/TerminationSignals.hpp"

namespace tambrel {
namespace {

// Long enough that typing is not held up by writes, short enough that little
// is lost: what was typed this long before a kill is in the copy.
constexpr std::chrono::milliseconds kAfterTypingStops{2000};

}  // namespace

void TambrelCtrl::startKeepingRecoveryCopies() {
  recovery_timer = std::make_unique<QTimer>();
  recovery_timer->setSingleShot(true);
  recovery_timer->setInterval(kAfterTypingStops);
  QObject::connect(recovery_timer.get(), &QTimer::timeout, [this] { keepRecoveryCopy(); });
  editText.whenTextChanges([this] { noteTextChanged(); });
  platform::TerminationSignals::handleInEventLoop([this] { endOnSignal(); });
}

void TambrelCtrl::noteTextChanged() {
  // The program's own loads are no unsaved text.
  if (save_cnt < 0 || !recovery_timer) return;
  recovery_due = true;
  recovery_timer->start();
}

void TambrelCtrl::keepRecoveryCopy() {
  if (!recovery_due) return;
  recovery_due = false;
  if (const Result<void> kept =
          document::RecoveryFile(name_file).keep(editText.textStorage().string());
      !kept) {
    mainWin.showStatusMessage(QStringLiteral("No recovery copy of the unsaved text: ") +
                              QString::fromStdString(kept.error().reason));
  }
}

void TambrelCtrl::dropRecoveryCopy() {
  recovery_due = false;
  if (recovery_timer) recovery_timer->stop();
  document::RecoveryFile(name_file).remove();
}

void TambrelCtrl::offerRecovery() {
  const document::RecoveryFile copy(name_file);
  const std::optional<document::RecoveryFile::Recovered> recovered = copy.newerThanSource();
  if (!recovered) return;
  const QString song =
      name_file ? platform::lastPathComponent(*name_file) : QStringLiteral("Untitled");
  const int answer =
      platform::Alert::alertWithMessageText(
          QStringLiteral("Recover the unsaved changes to \"%1\"?").arg(song),
          QStringLiteral("Restore"), QStringLiteral("Discard"), QStringLiteral("Later"),
          QStringLiteral("Tambrel ended before they were saved. They were kept on %1.")
              .arg(QLocale().toString(recovered->kept, QLocale::LongFormat)))
          .runModal();
  if (answer == platform::NSAlertDefaultReturn) {
    // The restored text is unsaved text, and its copy stays until a save.
    editText.textStorage().setString(recovered->text);
    save_cnt = 1;
    mainWin.setDocumentEdited(true);
  } else if (answer == platform::NSAlertAlternateReturn) {
    copy.remove();
  }
}

void TambrelCtrl::endOnSignal() {
  // Nobody is there to answer a prompt: the text goes into the copy, the
  // settings are stored as at every end, and the copy is offered next time.
  if (save_cnt != 0) recovery_due = true;
  keepRecoveryCopy();
  platform::Application::terminate(this);
}

}  // namespace tambrel
