/*
 * Brings up the program's interface in this process and sets its controller up for a measured
 * compile or load. The constructor must find a controller before any other method is used, since
 * they all work through that pointer.
 */
#include "LoadedProgram.hpp"

#include <QCoreApplication>
#include <stdexcept>

#include "ChildProcess.hpp"
#include "ProgramInterface.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"
#include "tambrel/common/shell_word.hpp"

namespace tambrel::bench {

LoadedProgram::LoadedProgram() : interface_(testing::startProgramInterface()) {
  ctrl_ = testing::controllerOf(interface_);
  if (ctrl_ == nullptr) throw std::runtime_error("the interface has no controller");
  QCoreApplication::processEvents();
}

void LoadedProgram::useSourceFile(const std::filesystem::path& file) {
  ctrl_->name_file = QString::fromStdString(file.string());
}

void LoadedProgram::useScript(const std::filesystem::path& script) {
  const QString path = QString::fromStdString(script.string());
  ctrl_->configs->push_back(ConfigDict(path, path, QString(), 0, 1));
  ctrl_->createMainPop();
  // The popup is rebuilt first so that it has an item for the new configuration, which was added
  // at the end and is therefore picked by the last index.
  ctrl_->mainPopup.selectItemAtIndex(ctrl_->mainPopup.numberOfItems() - 1);
  ctrl_->prefReloadCheck.setIntValue(0);
}

std::string LoadedProgram::prepareCompile(const std::filesystem::path& script,
                                          const std::filesystem::path& song) {
  const std::string text = mmlSong(2000);
  writeFile(song, text);
  useSourceFile(song);
  useScript(script);
  ctrl_->editText.textStorage().setString(QString::fromStdString(text));
  return shellWord(script.string()) + " " + shellWord(song.string());
}

}  // namespace tambrel::bench
