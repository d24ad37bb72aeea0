#pragma once

namespace tambrel::platform {

// Shows the busy cursor over every window of the program for as long as it
// lives. Busy cursors nest: the latest shows until it goes.
class BusyCursor {
 public:
  enum class Input {
    Waits,  // the program takes no input meanwhile: input waits for after it
    Taken,  // the program still takes input, such as a click on a Stop button
  };

  explicit BusyCursor(Input input = Input::Waits);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tambrel::platform
