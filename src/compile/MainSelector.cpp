#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/PopUpButton.hpp"

namespace tambrel {

void TambrelCtrl::createMainPop() {
  platform::Menu menu;
  int tag = 0;
  for (const ConfigList* list :
       {state::base_configs.get(), static_cast<const ConfigList*>(state::configs.get())}) {
    for (const ConfigDict& record : *list) {
      platform::MenuItem item;
      item.setTitle(record.configName());
      item.setTag(tag++);
      menu.addItem(item);
    }
  }
  mainPopup.setMenu(menu);
}

std::optional<ConfigDict> TambrelCtrl::getDictByPopup() {
  const int tag = mainPopup.selectedTag();
  if (tag < 0) return std::nullopt;
  const auto position = static_cast<std::size_t>(tag);
  const std::size_t builtIn = state::base_configs->size();
  if (position < builtIn) return (*state::base_configs)[position];
  // The selector may be older than the list (panel edits then Cancel): a tag
  // past the end names no record.
  if (position - builtIn < state::configs->size()) return (*state::configs)[position - builtIn];
  return std::nullopt;
}

}  // namespace tambrel
