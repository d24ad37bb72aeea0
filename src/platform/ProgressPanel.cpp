#include "platform/ProgressPanel.hpp"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "platform/ModalSession.hpp"
#include "platform/Window.hpp"

namespace tambrel::platform {
namespace {

// Often enough that the bar moves smoothly and the end shows at once.
constexpr std::chrono::milliseconds kLookEvery{30};
constexpr int kSteps = 1000;

}  // namespace

ProgressPanel::Ended ProgressPanel::runModal(const QString& title, const QString& message,
                                             const std::function<double()>& fractionDone,
                                             const std::function<bool()>& isFinished) {
  // Not modal for Qt: the session keeps the other windows from input, and a
  // modal progress dialog would run the event loop inside every setValue.
  QProgressDialog panel(message, QStringLiteral("Cancel"), 0, kSteps, QApplication::activeWindow());
  panel.setWindowTitle(title);
  panel.setAutoReset(false);
  panel.setAutoClose(false);
  panel.setMinimumDuration(0);
  panel.setValue(0);
  // Its Cancel button and its Escape shortcut.
  QObject::connect(&panel, &QProgressDialog::canceled, [] { ModalSession::abortModal(); });

  QTimer look;
  look.setInterval(kLookEvery);
  QObject::connect(&look, &QTimer::timeout, [&] {
    panel.setValue(static_cast<int>(std::lround(fractionDone() * kSteps)));
    if (isFinished()) ModalSession::stopModal();
  });
  look.start();
  Window window(&panel);
  window.makeKeyAndOrderFront();
  // Work over before the session begins still ends it at the first look.
  const ModalResponse response = ModalSession::runModalForWindow(window);
  return response == ModalResponse::Stop ? Ended::Finished : Ended::Cancelled;
}

}  // namespace tambrel::platform
