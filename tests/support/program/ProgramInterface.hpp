#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include "app/InterfaceDescription.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"

namespace tambrel::testing {

// The program's main interface, started as the program starts it.
inline platform::LoadedInterface startProgramInterface() {
  return platform::startMainInterface(loadMainInterface);
}

// Chooses the main window's menu command of that name, as a person does
// with the mouse: Quit and Save As have no key on every desktop.
inline void chooseMenuCommand(const TambrelCtrl& ctrl, const char* name) {
  auto* window = qobject_cast<QMainWindow*>(ctrl.mainWin.widget());
  window->menuBar()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
}

// The controller that owns a loaded interface.
inline TambrelCtrl* controllerOf(const platform::LoadedInterface& interface) {
  return dynamic_cast<TambrelCtrl*>(interface.owner.get());
}

}  // namespace tambrel::testing
