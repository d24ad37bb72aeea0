#pragma once

#include <QString>
#include <optional>

#include "compile/ConfigDict.hpp"
#include "platform/Controls.hpp"
#include "platform/NSObject.hpp"
#include "platform/PopUpButton.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"

namespace tambrel {

using platform::Sender;

// The one controller: every operation of the program is reached through it.
// Its operations live in the folder of the subsystem that owns them:
// app/ (start-up, shut-down), document/ (the source file and its commands),
// compile/ (configurations, the main selector, the compile run) and prefs/
// (the configuration editor panel). The shared state is file-level, in
// app/SharedState.hpp.
class TambrelCtrl : public platform::NSObject {
 public:
  // The controller, initialised, or none when the root initialisation fails.
  TambrelCtrl* init();

  // Outlets: set by the interface description before awakeFromNib, never changed.
  platform::TextField file;             // the file-name field
  platform::TextView text;              // the result view
  platform::TextView editText;          // the editor view
  platform::Window resultWin;           // the result window
  platform::Window mainWin;             // the main window
  platform::Window prefpanel;           // the preferences panel
  platform::PopUpButton mainPopup;      // the main selector
  platform::Checkbox prefAbsoluteFlag;  // the absolute-path checkbox
  platform::Checkbox prefUseSHFlag;     // the use-sh checkbox
  platform::TextField prefConfigName;   // the name field
  platform::TextField prefFileName;     // the script path field
  platform::TextField prefPCMdir;       // the PCM directory field
  platform::PopUpButton prefConfigPop;  // the panel selector
  platform::Checkbox prefReloadCheck;   // the reload checkbox

  // Start-up and shut-down (app/).
  void awakeFromNib() override;
  void windowWillClose(Sender notification);

  // The source file (document/).
  void dispFilename(const std::optional<QString>& path);
  void readTextFromFile();
  // True when the text was written; a write that failed has been shown to the user.
  bool saveTextToFile();

  // Modification tracking and the document commands (document/).
  void changeNotif(Sender notification);
  void undoNotif(Sender notification);
  int shouldCloseWithSave(bool ask);
  int saveData(bool ask);
  bool windowShouldClose(Sender window);
  void appShouldTerminate(Sender sender);
  void DoNewMenu(Sender sender);
  void DoSaveMenu(Sender sender);
  void DoSaveAsMenu(Sender sender);
  void DoRevertMenu(Sender sender);
  void openBtn(Sender sender);

  // Configurations and the main selector (compile/).
  void createMainPop();
  std::optional<ConfigDict> getDictByPopup();

  // The compile run (compile/).
  void compileBtn(Sender sender);

  // The configuration editor panel (prefs/).
  void prefOpen(Sender sender);
  void prefCancel(Sender sender);
  void prefOK(Sender sender);
  void prefAdd(Sender sender);
  void prefEdit(Sender sender);
  void prefDelete(Sender sender);
  void prefPopup(Sender sender);
  void prefFilePanel(Sender sender);
  void prefPCMPanel(Sender sender);
  void createPrefPop();
  ConfigDict prefMakeDictFromValues();
  void prefSetValuesToDisp(const ConfigDict& dict);
};

}  // namespace tambrel
