#pragma once

#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"

namespace tambrel::bench {

// The program's interface loaded and started as its main does, with its main
// window shown, for measuring the controller's operations in this process.
class LoadedProgram {
 public:
  LoadedProgram();
  LoadedProgram(const LoadedProgram&) = delete;
  LoadedProgram& operator=(const LoadedProgram&) = delete;

  TambrelCtrl& ctrl() { return *ctrl_; }

 private:
  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
};

}  // namespace tambrel::bench
