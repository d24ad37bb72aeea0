#include "platform/Application.hpp"

#include <QApplication>
#include <QWidget>

#include "platform/Nib.hpp"

namespace tambrel::platform {
namespace {

bool terminating = false;
Window mainWindow;

}  // namespace

LoadedInterface::LoadedInterface() = default;
LoadedInterface::LoadedInterface(LoadedInterface&&) noexcept = default;
LoadedInterface& LoadedInterface::operator=(LoadedInterface&&) noexcept = default;
LoadedInterface::~LoadedInterface() = default;

void Application::terminate(Sender) {
  if (terminating) return;
  terminating = true;
  // Closing runs the delegate's windowWillClose before the loop ends.
  if (mainWindow && mainWindow.isVisible()) {
    mainWindow.performClose();
    // Still open: terminate came from inside the window's own close, which
    // ends the loop itself once windowWillClose is done. Quitting now would
    // end at once every modal that windowWillClose runs.
    if (mainWindow.isVisible()) return;
  }
  QCoreApplication::quit();
}

bool Application::isTerminating() { return terminating; }

void Application::setMainWindow(Window window) { mainWindow = window; }

void Application::resetTerminationForTesting() { terminating = false; }

LoadedInterface startMainInterface(const InterfaceLoader& loadMainInterface) {
  LoadedInterface interface = loadMainInterface();
  Application::setMainWindow(interface.mainWindow);
  interface.owner->awakeFromNib();
  interface.mainWindow.makeKeyAndOrderFront();
  return interface;
}

int NSApplicationMain(int argc, char** argv, const InterfaceLoader& loadMainInterface) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Tambrel");
  QApplication::setOrganizationName("Tambrel");
  // Names the installed tambrel.desktop, so that the desktop shows its name and
  // icon for our windows.
  QGuiApplication::setDesktopFileName(QStringLiteral("tambrel"));
  QApplication::setQuitOnLastWindowClosed(false);

  const LoadedInterface interface = startMainInterface(loadMainInterface);
  return QApplication::exec();
}

}  // namespace tambrel::platform
