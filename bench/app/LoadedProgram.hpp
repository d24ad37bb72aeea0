#pragma once

#include <filesystem>
#include <string>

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

  // Makes file the source file, as the document commands do, without loading it.
  void useSourceFile(const std::filesystem::path& file);
  // Chooses, in the main selector, a user configuration that runs script by
  // its absolute path without a second sh, and clears the reload checkbox.
  void useScript(const std::filesystem::path& script);
  // Writes a small song to song, makes it the source file with the same text
  // in the editor, and chooses script as useScript does. Answers the command
  // line that runs script on song, for the floor.
  std::string prepareCompile(const std::filesystem::path& script,
                             const std::filesystem::path& song);

 private:
  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
};

}  // namespace tambrel::bench
