#pragma once

#include <functional>
#include <memory>

#include "platform/NSObject.hpp"
#include "platform/Window.hpp"

namespace tambrel::platform {

class Nib;

// What loading the main interface description leaves alive for the whole run.
struct LoadedInterface {
  LoadedInterface();
  LoadedInterface(LoadedInterface&&) noexcept;
  LoadedInterface& operator=(LoadedInterface&&) noexcept;
  ~LoadedInterface();

  std::unique_ptr<Nib> nib;         // the windows, controls and menu
  std::unique_ptr<NSObject> owner;  // the object that receives awakeFromNib
  Window mainWindow;                // closed when the application terminates
};

// Loads the application's main interface description: given by the
// application, so that this layer knows nothing of what it holds.
using InterfaceLoader = std::function<LoadedInterface()>;

// Loads the main interface description, makes its main window the one that
// terminate closes, sends awakeFromNib and shows the main window: all that
// NSApplicationMain does before it runs the event loop.
LoadedInterface startMainInterface(const InterfaceLoader& loadMainInterface);

// Creates the application, loads the main interface description, sends
// awakeFromNib and runs the event loop until the application terminates.
// Answers the process's exit status.
int NSApplicationMain(int argc, char** argv, const InterfaceLoader& loadMainInterface);

class Application {
 public:
  // Ends the application: the main window closes without asking its delegate
  // again (its delegate hears windowWillClose), then the event loop ends.
  static void terminate(Sender sender);
  // True from a terminate on; windows then close without asking.
  static bool isTerminating();
  // The window that terminate closes. Set by the platform when it loads the interface.
  static void setMainWindow(Window window);
  // Forgets a terminate, so that a test can go on with the same interface.
  static void resetTerminationForTesting();
};

}  // namespace tambrel::platform
