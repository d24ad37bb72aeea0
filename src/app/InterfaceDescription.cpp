// The main interface description: the three windows (laid out in the .ui
// forms beside this file), the menu, the controller with its outlets, and the
// action wiring from every control and command to the controller.
#include "app/InterfaceDescription.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/InterfaceForms.hpp"
#include "app/TambrelCtrl.hpp"
#include "editor/EditorAids.hpp"
#include "editor/HoverHelp.hpp"
#include "editor/WindowPlacement.hpp"
#include "platform/Nib.hpp"
#include "platform/Paths.hpp"
#include "platform/WindowDelegate.hpp"
#include "tambrel/common/bundle_layout.hpp"

namespace tambrel {
namespace {

using platform::MenuDescription;
using platform::Nib;
using platform::WindowDelegate;
using Key = platform::KeyEquivalent;
using Standard = platform::StandardCommand;

// The channels as the Play menu and the toggles name them, A to E.
constexpr std::array<const char*, playback::kVoiceCount> kVoiceLetters = {"A", "B", "C", "D", "E"};

// Builds the menu in two steps: the fixed commands as a list, then a mute and a solo command per
// channel in loops. The names made here must match the ones that connectActions puts together,
// because command and action meet by name alone.
MenuDescription playMenu() {
  MenuDescription menu{
      QStringLiteral("&Play"),
      {
          {QStringLiteral("playCommand"), QStringLiteral("&Play"), Key::None, Standard::None,
           QStringLiteral("F5")},
          {QStringLiteral("playFromCursorCommand"), QStringLiteral("Play from &Cursor"), Key::None,
           Standard::None, QStringLiteral("Shift+F5")},
          {QStringLiteral("stopPlayingCommand"), QStringLiteral("&Stop"), Key::None, Standard::None,
           QStringLiteral("Esc"), true},
          {QString(), QString(), Key::None, Standard::None},
      }};
  for (int voice = 0; voice < playback::kVoiceCount; ++voice) {
    const QString letter = QLatin1String(kVoiceLetters[voice]);
    // Voices count from 0 and shortcuts from 1: voice 0 becomes muteACommand with Ctrl+1, and
    // voice 4 becomes muteECommand with Ctrl+5.
    menu.commands.push_back({QStringLiteral("mute%1Command").arg(letter),
                             QStringLiteral("Mute Channel %1").arg(letter), Key::None,
                             Standard::None, QStringLiteral("Ctrl+%1").arg(voice + 1)});
  }
  // An entry without name or title stands between the mute group and the solo group, and no action
  // is wired to it.
  menu.commands.push_back({QString(), QString(), Key::None, Standard::None});
  for (int voice = 0; voice < playback::kVoiceCount; ++voice) {
    const QString letter = QLatin1String(kVoiceLetters[voice]);
    // The digit is the same as for muting, with Alt added: voice 2 becomes soloCCommand with
    // Ctrl+Alt+3.
    menu.commands.push_back({QStringLiteral("solo%1Command").arg(letter),
                             QStringLiteral("Hear Channel %1 Alone").arg(letter), Key::None,
                             Standard::None, QStringLiteral("Ctrl+Alt+%1").arg(voice + 1)});
  }
  return menu;
}

// The menus from left to right. A command gets its work done in one of two ways: the editing ones,
// from undoCommand to selectAllCommand, name a Standard command, and the others are wired by name
// in connectActions. A new command with Standard::None therefore needs a line there too. The two
// submenus have no entries yet; connectOutlets hands them to the controller, and
// createExamplesMenu fills the one for the examples.
std::vector<MenuDescription> menus() {
  return {
      {QStringLiteral("&File"),
       {
           {QStringLiteral("newCommand"), QStringLiteral("&New"), Key::New, Standard::None},
           {QStringLiteral("openCommand"), QStringLiteral("&Open…"), Key::Open, Standard::None},
           platform::MenuCommandDescription::submenu(QStringLiteral("recentMenu"),
                                                     QStringLiteral("Open &Recent")),
           {QStringLiteral("saveCommand"), QStringLiteral("&Save"), Key::Save, Standard::None},
           {QStringLiteral("saveAsCommand"), QStringLiteral("Save &As…"), Key::SaveAs,
            Standard::None, QStringLiteral("Ctrl+Shift+S")},
           {QStringLiteral("revertCommand"), QStringLiteral("&Revert"), Key::None, Standard::None},
           {QStringLiteral("exportWavCommand"), QStringLiteral("Export &WAV…"), Key::None,
            Standard::None},
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("compileCommand"), QStringLiteral("&Compile"), Key::Compile,
            Standard::None},
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("quitCommand"), QStringLiteral("&Quit"), Key::Quit, Standard::None},
       }},
      {QStringLiteral("&Edit"),
       {
           {QStringLiteral("undoCommand"), QStringLiteral("&Undo"), Key::Undo, Standard::Undo},
           {QStringLiteral("redoCommand"), QStringLiteral("&Redo"), Key::Redo, Standard::Redo},
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("cutCommand"), QStringLiteral("Cu&t"), Key::Cut, Standard::Cut},
           {QStringLiteral("copyCommand"), QStringLiteral("&Copy"), Key::Copy, Standard::Copy},
           {QStringLiteral("pasteCommand"), QStringLiteral("&Paste"), Key::Paste, Standard::Paste},
           {QStringLiteral("selectAllCommand"), QStringLiteral("Select &All"), Key::SelectAll,
            Standard::SelectAll},
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("findCommand"), QStringLiteral("&Find…"), Key::None, Standard::None,
            QStringLiteral("Ctrl+F"), true},
           {QStringLiteral("replaceCommand"), QStringLiteral("R&eplace…"), Key::None,
            Standard::None, QStringLiteral("Ctrl+H"), true},
           {QStringLiteral("findNextCommand"), QStringLiteral("Find &Next"), Key::None,
            Standard::None, QStringLiteral("F3"), true},
           {QStringLiteral("findPreviousCommand"), QStringLiteral("Find Pre&vious"), Key::None,
            Standard::None, QStringLiteral("Shift+F3"), true},
           {QStringLiteral("goToLineCommand"), QStringLiteral("&Go to Line…"), Key::None,
            Standard::None, QStringLiteral("Ctrl+L; Ctrl+G"), true},
           {QStringLiteral("toggleCommentCommand"), QStringLiteral("Co&mment or Uncomment Lines"),
            Key::None, Standard::None, QStringLiteral("Ctrl+/"), true},
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("preferencesCommand"), QStringLiteral("Pre&ferences…"), Key::Preferences,
            Standard::None},
       }},
      {QStringLiteral("&View"),
       {
           {QStringLiteral("zoomInCommand"), QStringLiteral("Zoom &In"), Key::None, Standard::None,
            QStringLiteral("Ctrl++; Ctrl+="), true},
           {QStringLiteral("zoomOutCommand"), QStringLiteral("Zoom &Out"), Key::None,
            Standard::None, QStringLiteral("Ctrl+-"), true},
           {QStringLiteral("zoomResetCommand"), QStringLiteral("&Actual Size"), Key::None,
            Standard::None, QStringLiteral("Ctrl+0"), true},
       }},
      playMenu(),
      {QStringLiteral("&Help"),
       {
           {QStringLiteral("mmlReferenceCommand"), QStringLiteral("MML &Reference"), Key::None,
            Standard::None, QStringLiteral("F1")},
           platform::MenuCommandDescription::submenu(QStringLiteral("examplesMenu"),
                                                     QStringLiteral("&Examples")),
           {QString(), QString(), Key::None, Standard::None},
           {QStringLiteral("aboutCommand"), QStringLiteral("&About Tambrel"), Key::None,
            Standard::None},
       }},
  };
}

// Gives the controller its handles on the widgets, looked up by their names in the forms and
// menus. It has to run before anything that uses those members, such as connectActions and the
// attaching of the find bar. Renaming a widget in a form means changing its name here as well.
void connectOutlets(TambrelCtrl& ctrl, const Nib& nib) {
  ctrl.file = nib.textField(QStringLiteral("fileNameField"));
  // Easily confused with editText: this is the view that shows the compile's output, while
  // editText holds the song.
  ctrl.text = nib.textView(QStringLiteral("resultView"));
  ctrl.editText = nib.textView(QStringLiteral("editorView"));
  ctrl.resultWin = nib.window(QStringLiteral("resultWindow"));
  ctrl.mainWin = nib.window(QStringLiteral("mainWindow"));
  ctrl.prefpanel = nib.window(QStringLiteral("preferencesPanel"));
  // There are two selectors: this one, and panelSelector, which becomes prefConfigPop. Of the two,
  // connectActions gives an action to panelSelector alone.
  ctrl.mainPopup = nib.popUpButton(QStringLiteral("mainSelector"));
  ctrl.prefAbsoluteFlag = nib.checkbox(QStringLiteral("absolutePathCheck"));
  ctrl.prefUseSHFlag = nib.checkbox(QStringLiteral("useShCheck"));
  ctrl.prefConfigName = nib.textField(QStringLiteral("nameField"));
  ctrl.prefFileName = nib.textField(QStringLiteral("scriptPathField"));
  ctrl.prefPCMdir = nib.textField(QStringLiteral("pcmDirectoryField"));
  ctrl.prefConfigPop = nib.popUpButton(QStringLiteral("panelSelector"));
  ctrl.prefReloadCheck = nib.checkbox(QStringLiteral("reloadCheck"));
  ctrl.stopButton = nib.button(QStringLiteral("stopButton"));
  ctrl.positionLabel = nib.label(QStringLiteral("positionLabel"));
  ctrl.recentMenu = nib.submenu(QStringLiteral("recentMenu"));
  ctrl.examplesMenu = nib.submenu(QStringLiteral("examplesMenu"));
  // The two labels and the problems button are not looked up but added to the main window's status
  // area here, so mainWin must already be set. Adding the button now also means that its name
  // exists when connectActions wires it.
  ctrl.cursorTimeLabel = ctrl.mainWin.addStatusLabel(QStringLiteral("cursorTimeLabel"));
  ctrl.songShapeLabel = ctrl.mainWin.addStatusLabel(QStringLiteral("songShapeLabel"));
  ctrl.problemsButton = ctrl.mainWin.addStatusButton(QStringLiteral("problemsButton"));
  for (int voice = 0; voice < playback::kVoiceCount; ++voice) {
    // The index is the voice number and the letter makes the name, so voiceToggles[2] is
    // voiceCButton.
    ctrl.voiceToggles[voice] =
        nib.button(QStringLiteral("voice%1Button").arg(QLatin1String(kVoiceLetters[voice])));
  }
}

// Ties control and command names to the controller's methods. The closures hold a reference to the
// controller, so it must live as long as the interface can still send actions.
void connectActions(TambrelCtrl& ctrl, Nib& nib) {
  // Pairs a name with a member function. The function pointer is captured by value because the
  // parameter is gone once wire returns, while the action runs much later.
  const auto wire = [&](const char* name, void (TambrelCtrl::*action)(Sender)) {
    nib.connectAction(QString::fromLatin1(name),
                      [&ctrl, action](Sender sender) { (ctrl.*action)(sender); });
  };
  wire("newCommand", &TambrelCtrl::DoNewMenu);
  wire("openCommand", &TambrelCtrl::openBtn);
  // A button and a menu command for the same task share one method, so the two cannot drift apart;
  // compiling and playing are wired in the same way.
  wire("openButton", &TambrelCtrl::openBtn);
  wire("saveCommand", &TambrelCtrl::DoSaveMenu);
  wire("saveAsCommand", &TambrelCtrl::DoSaveAsMenu);
  wire("revertCommand", &TambrelCtrl::DoRevertMenu);
  wire("exportWavCommand", &TambrelCtrl::DoExportWavMenu);
  wire("problemsButton", &TambrelCtrl::problemsBtn);
  wire("mmlReferenceCommand", &TambrelCtrl::mmlReferenceMenu);
  wire("aboutCommand", &TambrelCtrl::aboutMenu);
  wire("findCommand", &TambrelCtrl::findMenu);
  wire("replaceCommand", &TambrelCtrl::replaceMenu);
  wire("findNextCommand", &TambrelCtrl::findNextMenu);
  wire("findPreviousCommand", &TambrelCtrl::findPreviousMenu);
  wire("goToLineCommand", &TambrelCtrl::goToLineMenu);
  wire("toggleCommentCommand", &TambrelCtrl::toggleCommentMenu);
  wire("zoomInCommand", &TambrelCtrl::zoomInMenu);
  wire("zoomOutCommand", &TambrelCtrl::zoomOutMenu);
  wire("zoomResetCommand", &TambrelCtrl::zoomResetMenu);
  wire("compileButton", &TambrelCtrl::compileBtn);
  wire("compileCommand", &TambrelCtrl::compileBtn);
  // Ends a compile that is running. Stopping the music is a different method, stopPlayingBtn,
  // wired further down.
  wire("stopButton", &TambrelCtrl::stopBtn);
  wire("playButton", &TambrelCtrl::playBtn);
  wire("playCommand", &TambrelCtrl::playBtn);
  wire("playFromCursorButton", &TambrelCtrl::playFromCursorBtn);
  wire("playFromCursorCommand", &TambrelCtrl::playFromCursorBtn);
  wire("stopPlayingButton", &TambrelCtrl::stopPlayingBtn);
  wire("stopPlayingCommand", &TambrelCtrl::stopPlayingBtn);
  // These actions need a voice, which the signature that wire takes has no room for, so they are
  // connected directly.
  for (int index = 0; index < playback::kVoiceCount; ++index) {
    // The index serves both as the Voice value and as the position in kVoiceLetters, so the
    // letters must stay in the order of the enumeration.
    const auto voice = static_cast<playback::Voice>(index);
    const QString letter = QLatin1String(kVoiceLetters[index]);
    // A copy of the handle that the closure can keep; a reference to this local would dangle after
    // the turn of the loop.
    platform::Button toggle = ctrl.voiceToggles[index];
    // Whether Shift was held is asked when the click arrives, not while wiring, and voiceToggle
    // gets the answer. The menu has separate mute and solo commands and so calls toggleMute and
    // toggleSolo directly.
    nib.connectAction(QStringLiteral("voice%1Button").arg(letter), [&ctrl, voice, toggle](Sender) {
      ctrl.voiceToggle(voice, toggle.clickedWithShift());
    });
    nib.connectAction(QStringLiteral("mute%1Command").arg(letter),
                      [&ctrl, voice](Sender) { ctrl.toggleMute(voice); });
    nib.connectAction(QStringLiteral("solo%1Command").arg(letter),
                      [&ctrl, voice](Sender) { ctrl.toggleSolo(voice); });
  }
  // Goes through appShouldTerminate to windowShouldClose, so the command asks about unsaved
  // changes just as closing the window does.
  wire("quitCommand", &TambrelCtrl::appShouldTerminate);
  wire("preferencesCommand", &TambrelCtrl::prefOpen);
  wire("okButton", &TambrelCtrl::prefOK);
  wire("cancelButton", &TambrelCtrl::prefCancel);
  wire("addButton", &TambrelCtrl::prefAdd);
  wire("editButton", &TambrelCtrl::prefEdit);
  wire("deleteButton", &TambrelCtrl::prefDelete);
  wire("panelSelector", &TambrelCtrl::prefPopup);
  wire("scriptBrowseButton", &TambrelCtrl::prefFilePanel);
  wire("pcmBrowseButton", &TambrelCtrl::prefPCMPanel);

  WindowDelegate delegate;
  // The controller's answer is passed back to the window: false, when the user stops, means that
  // it should stay open.
  delegate.windowShouldClose = [&ctrl](Sender window) { return ctrl.windowShouldClose(window); };
  delegate.windowWillClose = [&ctrl](Sender notification) { ctrl.windowWillClose(notification); };
  ctrl.mainWin.setDelegate(delegate);
  ctrl.editText.setCursorMovedAction([&ctrl] { ctrl.cursorMoved(); });
}

}  // namespace

// Without a file, launch_file stays empty; everything else is built the same way.
platform::LoadedInterface loadMainInterface() { return loadMainInterfaceOpening(std::nullopt); }

// Builds the interface in a fixed order: widgets first, then the controller, then its outlets,
// then the actions and editor aids that use those outlets. At the end the window, the widgets and
// the controller go to the caller in one object, which keeps them together.
platform::LoadedInterface loadMainInterfaceOpening(const std::optional<QString>& file) {
  platform::LoadedInterface loaded;
  loaded.nib = Nib::load(interfaceForms(), menus());
  auto ctrl = std::make_unique<TambrelCtrl>();
  // Without a controller no command would work, so the program ends here with a message and a
  // failure status instead of returning half an interface.
  if (ctrl->init() == nullptr) {
    std::fputs("tambrel: the controller could not be initialised\n", stderr);
    std::exit(EXIT_FAILURE);
  }
  // init has already run by now, so the file is just recorded here for a later step to open.
  ctrl->launch_file = file;
  connectOutlets(*ctrl, *loaded.nib);
  connectActions(*ctrl, *loaded.nib);
  // A plain pointer for the closure below. Moving ctrl into loaded.owner at the end empties the
  // local, but the controller itself stays at the same address, so this pointer and the references
  // held by the actions remain valid.
  TambrelCtrl* controller = ctrl.get();
  // The file name is fetched through a function, not passed as a value, so the aids see the
  // current one after the song is opened or saved under another name. While there is no file, they
  // get an empty string.
  editor::installEditorAids(ctrl->editText, ctrl->text, ctrl->mainWin, ctrl->file,
                            [controller] { return controller->name_file.value_or(QString()); });
  // Both bars attach to the editor view, which connectOutlets has set. The find and go to line
  // commands do nothing but forward to them, so they depend on this step.
  ctrl->findBar = editor::FindBar::attach(ctrl->editText);
  ctrl->goToLineBar = editor::GoToLineBar::attach(ctrl->editText);
  ctrl->startLiveChecking();
  ctrl->referenceWin =
      editor::ReferenceWindow::create(ctrl->mainWin, QStringLiteral("MML Reference"));
  // The same bundled page that mmlReferenceMenu shows, so the editor's help and the reference
  // window draw on one text.
  editor::useCommandReference(ctrl->editText,
                              platform::Bundle::mainBundle().pathOf(bundle::kMmlReference));
  editor::keepOnScreenBeside(ctrl->resultWin, ctrl->mainWin);
  // The editor gets the keyboard focus first, so the user can type without clicking into it.
  loaded.nib->setInitialFirstResponder(QStringLiteral("editorView"));
  // Has to come before the move below, after which ctrl is null and its members can no longer be
  // reached.
  loaded.mainWindow = ctrl->mainWin;
  // Ownership passes to the caller. The controller must not be destroyed while the interface is in
  // use, because the wired actions point into it.
  loaded.owner = std::move(ctrl);
  return loaded;
}

}  // namespace tambrel
