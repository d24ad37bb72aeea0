#pragma once

#include <functional>

namespace tambrel::platform {

// The requests to end that come as signals (SIGTERM from a logout or a
// `kill`, SIGHUP when the terminal goes), heard in the event loop rather
// than in the signal handler, where nothing but a write is safe.
class TerminationSignals {
 public:
  // From now on, such a signal calls handler in the event loop of the main
  // thread, instead of ending the process at once; a later call replaces the
  // handler. Called on the main thread, after the application exists.
  static void handleInEventLoop(std::function<void()> handler);
};

}  // namespace tambrel::platform
