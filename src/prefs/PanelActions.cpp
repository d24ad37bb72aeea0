/*
 * Answers the preferences panel's buttons by changing the shared list state::configs and then
 * building the selector anew from it. Add, edit and delete change the list first and call
 * createPrefPop after, which replaces the whole menu, so each of them selects an item again. Items
 * stand in list order with their position as tag, which is how a selection leads back to a record.
 */
#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

// The selected position when it names a record. While the list is empty the
// disabled selector's blank item is selected and names none.
std::optional<std::size_t> selectedRecord(const platform::PopUpButton& selector) {
  const int index = selector.indexOfSelectedItem();
  if (index < 0 || static_cast<std::size_t>(index) >= state::configs->size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

}  // namespace

void TambrelCtrl::prefOpen(Sender) {
  createPrefPop();
  prefpanel.makeKeyAndOrderFront();
}

void TambrelCtrl::prefCancel(Sender) { prefpanel.orderOut(); }

void TambrelCtrl::prefOK(Sender) {
  prefpanel.orderOut();
  createMainPop();
}

void TambrelCtrl::prefAdd(Sender) {
  state::configs->push_back(prefMakeDictFromValues());
  createPrefPop();
  if (const std::optional<platform::PopUpItem> last = prefConfigPop.lastItem()) {
    prefConfigPop.selectItem(*last);
  }
}

void TambrelCtrl::prefEdit(Sender) {
  const std::optional<std::size_t> position = selectedRecord(prefConfigPop);
  if (!position) return;
  (*state::configs)[*position] = prefMakeDictFromValues();
  // An edit keeps the list's length, so the position read before the rebuild still names the same
  // record.
  createPrefPop();
  prefConfigPop.selectItemAtIndex(static_cast<int>(*position));
}

void TambrelCtrl::prefDelete(Sender) {
  const std::optional<std::size_t> position = selectedRecord(prefConfigPop);
  if (!position) return;
  state::configs->erase(state::configs->begin() + static_cast<std::ptrdiff_t>(*position));
  createPrefPop();
  if (const std::optional<platform::PopUpItem> last = prefConfigPop.lastItem()) {
    prefConfigPop.selectItem(*last);
  }
  // Loads the record now selected into the fields. After the last record is gone, the blank item's
  // tag 0 is not below size 0, so the fields keep their values.
  prefPopup(this);
}

void TambrelCtrl::prefPopup(Sender) {
  const std::optional<platform::PopUpItem> item = prefConfigPop.selectedItem();
  if (!item) return;
  // Compared as unsigned, so that a negative tag is past the end too.
  const auto tag = static_cast<std::size_t>(static_cast<unsigned>(item->tag));
  if (tag >= state::configs->size()) return;
  prefSetValuesToDisp((*state::configs)[tag]);
}

void TambrelCtrl::prefFilePanel(Sender) {
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  if (panel.runModal() != 1) return;
  prefFileName.setStringValue(panel.filename());
}

void TambrelCtrl::prefPCMPanel(Sender) {
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  if (panel.runModal() != 1) return;
  // The person picks a file, but the field takes the folder it lies in.
  prefPCMdir.setStringValue(platform::stringByDeletingLastPathComponent(panel.filename()));
}

}  // namespace tambrel
