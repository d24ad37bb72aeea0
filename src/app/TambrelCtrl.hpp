#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "compile/ConfigDict.hpp"
#include "document/SourceFile.hpp"
#include "editor/FindBar.hpp"
#include "editor/GoToLineBar.hpp"
#include "editor/ReferenceWindow.hpp"
#include "livecheck/LiveCheck.hpp"
#include "platform/Button.hpp"
#include "platform/Controls.hpp"
#include "platform/Font.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/NSObject.hpp"
#include "platform/PopUpButton.hpp"
#include "platform/RecentFiles.hpp"
#include "platform/Submenu.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"
#include "playback/Player.hpp"
#include "playback/SongMap.hpp"

class QTimer;

namespace tambrel {

using platform::Sender;

// What shouldCloseWithSave and saveData answer.
inline constexpr int kGoOn = 1;  // the text is saved or may be dropped: go on
inline constexpr int kStop = 0;  // the user cancelled, or the save failed: stop

// The one controller: every operation of the program is reached through it,
// each a short piece of glue over the libraries below (document/, compile/,
// editor/, platform/), in a file of this folder named after what it does.
// It owns the state that its operations share for the whole run.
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
  platform::Button stopButton;          // the result window's Stop button
  platform::Label positionLabel;        // where the song plays, and its length
  // The channels' toggles, A to E: in when the channel is muted.
  std::array<platform::Button, playback::kVoiceCount> voiceToggles;
  platform::Submenu recentMenu;          // File > Open Recent
  editor::FindBar findBar;               // under the editor: find and replace
  editor::GoToLineBar goToLineBar;       // under the editor: a line to go to
  platform::Button problemsButton;       // the status line's count of the song's problems
  platform::Label songShapeLabel;        // the status line's length of the song and its loop
  platform::Label cursorTimeLabel;       // the status line's time of the cursor in the song
  platform::Submenu examplesMenu;        // Help > Examples
  editor::ReferenceWindow referenceWin;  // the dialect's reference

  // The state shared by the operations.
  // The source path, or none until one is adopted; once set only replaced.
  std::optional<QString> name_file;
  // The file named on the command line, which start-up opens in place of the
  // stored path; set before awakeFromNib.
  std::optional<QString> launch_file;
  // The modification count: 0 nothing counted since the last load or save,
  // positive unsaved changes, negative not counting (before start-up, during
  // a load). It starts at -1 here, not in init.
  std::int32_t save_cnt = -1;
  // The built-in configurations, from init until shut-down.
  std::unique_ptr<const ConfigList> base_configs;
  // The user's configurations, from init until shut-down.
  std::unique_ptr<ConfigList> configs;
  // The source file's transfers, which remember the text's encoding.
  document::SourceFile source_file;
  // The result view's font, found at the first compile.
  std::optional<platform::Font> result_font;
  // The WAV export's options as last chosen, for this run of the program.
  platform::WavExportOptions wav_export_options;
  // The player, made at the first play; the map of the song it plays, none
  // when the song compiled here does not compile; the channel heard alone.
  std::unique_ptr<playback::Player> player;
  std::optional<playback::SongMap> played_map;
  std::optional<playback::Voice> solo_voice;
  // Shows where the song is while it plays.
  std::unique_ptr<QTimer> play_clock;
  // The recovery copy of unsaved text: due since the last change, written
  // when the timer ends, a moment after typing stops.
  std::unique_ptr<QTimer> recovery_timer;
  bool recovery_due = false;
  // The files opened and saved last, in their own store.
  platform::RecentFiles recent_files{platform::RecentFiles::storePath()};
  // What the last check of the song as it is typed found.
  std::shared_ptr<const livecheck::CheckedSong> checked_song;
  // Owned by the editor's document.
  livecheck::LiveCheck* live_check = nullptr;
  // Shows the cursor's time once the cursor rests.
  std::unique_ptr<QTimer> cursor_clock;

  TambrelCtrl();
  ~TambrelCtrl() override;

  // Start-up and shut-down.
  void awakeFromNib() override;
  void windowWillClose(Sender notification);

  // The source file.
  void dispFilename(const std::optional<QString>& path);
  void readTextFromFile();
  // True when the text was written; a write that failed has been shown to the user.
  bool saveTextToFile();

  // Modification tracking and the document commands.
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
  void DoExportWavMenu(Sender sender);
  void openBtn(Sender sender);
  // Makes path the source file, as Open does once a file is chosen.
  void openChosenFile(const QString& path);

  // The recent files: the submenu rebuilt from the store, a file put first
  // in it, and opening one of them as Open does.
  void createRecentMenu();
  void rememberRecent(const QString& path);
  void openRecent(const QString& path);

  // Checking the song as it is typed: the check started, its result marked
  // in the editor and counted in the status line, the count's click going
  // to the next problem.
  void startLiveChecking();
  void songChecked(std::shared_ptr<const livecheck::CheckedSong> checked);
  void problemsBtn(Sender sender);
  // The song's shape from the last check: its length and its loop's, each
  // channel's when they differ, and the score time of the cursor's place.
  void showSongShape();
  void cursorMoved();
  void showCursorTime();

  // The Help menu: the dialect's reference from the bundle, a copy of one of
  // its examples opened as Open opens a file, and what the program is.
  void mmlReferenceMenu(Sender sender);
  void createExamplesMenu();
  void openExample(const QString& examplePath);
  void aboutMenu(Sender sender);

  // Everyday editing in the editor view.
  void findMenu(Sender sender);
  void replaceMenu(Sender sender);
  void findNextMenu(Sender sender);
  void findPreviousMenu(Sender sender);
  void goToLineMenu(Sender sender);
  void toggleCommentMenu(Sender sender);
  void zoomInMenu(Sender sender);
  void zoomOutMenu(Sender sender);
  void zoomResetMenu(Sender sender);

  // Configurations and the main selector.
  void createMainPop();
  // Rebuilds the main selector after a change of the user list, showing the
  // item with that tag (none for -1): what the selector shows is what a
  // compile runs, so it follows every change, not only the panel's OK.
  void createMainPopKeeping(int tag);
  std::optional<ConfigDict> getDictByPopup();

  // The recovery copy of unsaved text, and the end asked for by a signal.
  void startKeepingRecoveryCopies();
  void noteTextChanged();
  void keepRecoveryCopy();
  void dropRecoveryCopy();
  void offerRecovery();
  void endOnSignal();

  // The compile run. runCompile runs one, with the result window in front
  // from its start or only once the run takes longer than a moment, and
  // answers whether the script ran to its end.
  void compileBtn(Sender sender);
  void stopBtn(Sender sender);
  enum class ResultShown { FromTheStart, WhenSlow };
  bool runCompile(ResultShown shown);

  // Playing the song: compiled as Compile does, then played from its start or
  // from the note at the cursor; muting channels or hearing one alone.
  void playBtn(Sender sender);
  void playFromCursorBtn(Sender sender);
  void stopPlayingBtn(Sender sender);
  void voiceToggle(playback::Voice voice, bool shift);
  void toggleMute(playback::Voice voice);
  void toggleSolo(playback::Voice voice);
  void playCompiled(std::optional<std::pair<int, int>> cursor);
  void showPlayPosition();
  void playEnded();

  // The configuration editor panel.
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
