#include "LoadedProgram.hpp"

#include <QCoreApplication>
#include <stdexcept>

namespace tambrel::bench {

LoadedProgram::LoadedProgram() : interface_(platform::loadMainInterface()) {
  ctrl_ = dynamic_cast<TambrelCtrl*>(interface_.owner.get());
  if (ctrl_ == nullptr) throw std::runtime_error("the interface has no controller");
  platform::Application::setMainWindow(interface_.mainWindow);
  ctrl_->awakeFromNib();
  interface_.mainWindow.makeKeyAndOrderFront();
  QCoreApplication::processEvents();
}

}  // namespace tambrel::bench
