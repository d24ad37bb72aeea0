#pragma once

#include <QString>
#include <functional>

namespace tambrel::platform {

// A small window that shows how far some work has come, with a Cancel
// button, while the work runs on another thread. Main thread only.
class ProgressPanel {
 public:
  // How the panel's run ended.
  enum class Ended {
    Finished,   // the work said it was over
    Cancelled,  // the person cancelled: Cancel, Escape, closing it, or quitting
  };

  // Shows the panel over the active window, saying message, and runs a modal
  // session for it (ModalSession.hpp: every window keeps painting, only the
  // panel takes input), asking fractionDone (0 to 1) and isFinished every
  // few hundredths of a second, until the work is over or the person
  // cancels. A quit or a close asked for meanwhile goes ahead once the
  // caller is back in the event loop.
  static Ended runModal(const QString& title, const QString& message,
                        const std::function<double()>& fractionDone,
                        const std::function<bool()>& isFinished);
};

}  // namespace tambrel::platform
