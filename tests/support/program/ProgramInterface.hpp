#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "app/InterfaceDescription.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"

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

// The program started with its main window active, as a person meets it,
// and from then on the person's modal answers scripted. False when the
// controller is missing or the window never becomes active.
inline bool startProgramForAPerson(platform::LoadedInterface& interface, TambrelCtrl*& ctrl) {
  interface = startProgramInterface();
  ctrl = controllerOf(interface);
  if (ctrl == nullptr || !QTest::qWaitForWindowActive(interface.mainWindow.widget())) return false;
  platform::ModalSeam::scriptAnswers();
  return true;
}

}  // namespace tambrel::testing
