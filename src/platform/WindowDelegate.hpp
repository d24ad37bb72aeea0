#pragma once

#include <functional>

#include "platform/NSObject.hpp"

namespace tambrel::platform {

// What a window asks its delegate, on the main thread from the event loop.
struct WindowDelegate {
  // Asked when the user requests the close; false keeps the window open.
  std::function<bool(Sender window)> windowShouldClose;
  // Told once, as the window closes.
  std::function<void(Sender notification)> windowWillClose;
};

}  // namespace tambrel::platform
