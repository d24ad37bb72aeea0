#pragma once

#include "app/InterfaceDescription.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"

namespace tambrel::testing {

// The program's main interface, started as the program starts it.
inline platform::LoadedInterface startProgramInterface() {
  return platform::startMainInterface(loadMainInterface);
}

// The controller that owns a loaded interface.
inline TambrelCtrl* controllerOf(const platform::LoadedInterface& interface) {
  return dynamic_cast<TambrelCtrl*>(interface.owner.get());
}

}  // namespace tambrel::testing
