#pragma once

#include "platform/Window.hpp"

namespace tambrel::platform {

// How a modal session ended.
enum class ModalResponse {
  Stop,   // by stopModal: what the session waited for has happened
  Abort,  // by abortModal, or by the quit command or a close
};

// A modal session for one window, in which the event loop goes on: every
// window keeps painting, timers and watched descriptors are served, but only
// the session's window (and what opens from it) takes a person's input. The
// others take no clicks, keys, shortcuts, wheel, drops or input methods.
// Two requests must never be ignored, and are not: the quit command's key,
// and closing a window (the session's own or another); each aborts the
// session and is asked for again once the session's caller is back in the
// event loop, where it goes ahead as it always does. Called on the main
// thread only.
class ModalSession {
 public:
  // Runs a session for window until it is stopped or aborted.
  static ModalResponse runModalForWindow(Window window);
  // Ends the running session with ModalResponse::Stop; nothing when none runs.
  static void stopModal();
  // Ends the running session with ModalResponse::Abort; nothing when none runs.
  static void abortModal();
};

}  // namespace tambrel::platform
