// The configuration editor panel's actions.
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigLists.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

// The selected position when it names a record. While the list is empty the
// disabled selector's blank item is selected and names none.
std::optional<std::size_t> selectedRecord(const platform::PopUpButton& selector,
                                          const ConfigList& list) {
  const int index = selector.indexOfSelectedItem();
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// Where the main selector's item with tag shown stands once the record with
// tag removed is gone: one place up when it came after it, the first item
// when it was the one removed.
int tagAfterRemoval(int shown, int removed) {
  if (shown == removed) return 0;
  return shown > removed ? shown - 1 : shown;
}

void selectLastItem(platform::PopUpButton& selector) {
  if (const std::optional<platform::PopUpItem> last = selector.lastItem()) {
    selector.selectItem(*last);
  }
}

}  // namespace

void TambrelCtrl::prefOpen(Sender) {
  createPrefPop();
  // The fields show the selected configuration, or Edit would replace it
  // with whatever they last held.
  prefPopup(this);
  prefpanel.makeKeyAndOrderFront();
}

void TambrelCtrl::prefCancel(Sender) { prefpanel.orderOut(); }

void TambrelCtrl::prefOK(Sender) {
  prefpanel.orderOut();
  createMainPop();
}

void TambrelCtrl::prefAdd(Sender) {
  configs->push_back(prefMakeDictFromValues());
  createPrefPop();
  selectLastItem(prefConfigPop);
  createMainPopKeeping(mainPopup.selectedTag());
}

void TambrelCtrl::prefEdit(Sender) {
  const std::optional<std::size_t> position = selectedRecord(prefConfigPop, *configs);
  if (!position) return;
  (*configs)[*position] = prefMakeDictFromValues();
  createPrefPop();
  prefConfigPop.selectItemAtIndex(static_cast<int>(*position));
  createMainPopKeeping(mainPopup.selectedTag());
}

void TambrelCtrl::prefDelete(Sender) {
  const std::optional<std::size_t> position = selectedRecord(prefConfigPop, *configs);
  if (!position) return;
  configs->erase(configs->begin() + static_cast<std::ptrdiff_t>(*position));
  createPrefPop();
  selectLastItem(prefConfigPop);
  prefPopup(this);
  createMainPopKeeping(
      tagAfterRemoval(mainPopup.selectedTag(), static_cast<int>(base_configs->size() + *position)));
}

void TambrelCtrl::prefPopup(Sender) {
  const std::optional<platform::PopUpItem> item = prefConfigPop.selectedItem();
  if (!item) return;
  if (const std::optional<ConfigDict> record = recordAtTag(item->tag, {configs.get()})) {
    prefSetValuesToDisp(*record);
  }
}

void TambrelCtrl::prefFilePanel(Sender) {
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  if (panel.runModal() != platform::NSOKButton) return;
  prefFileName.setStringValue(panel.filename());
  // The panel gives a full path, which only runs as one with the box ticked.
  if (panel.filename().startsWith(QLatin1Char('/'))) prefAbsoluteFlag.setIntValue(kFlagOn);
}

void TambrelCtrl::prefPCMPanel(Sender) {
  platform::OpenPanel panel = platform::OpenPanel::openPanel();
  panel.setCanChooseDirectories(true);
  if (panel.runModal() != platform::NSOKButton) return;
  prefPCMdir.setStringValue(panel.filename());
}

}  // namespace tambrel
