#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/PopUpButton.hpp"

namespace tambrel {

void TambrelCtrl::createPrefPop() {
  platform::Menu menu;
  int tag = 0;
  for (const ConfigDict& record : *state::configs) {
    platform::MenuItem item;
    item.setTitle(record.configName());
    item.setTag(tag++);
    menu.addItem(item);
  }
  prefConfigPop.setEnabled(true);
  if (menu.numberOfItems() == 0) {
    // An empty list shows one blank item in a disabled selector.
    platform::MenuItem placeholder;
    placeholder.setTitle(QString());
    placeholder.setTag(0);
    menu.addItem(placeholder);
    prefConfigPop.setEnabled(false);
  }
  prefConfigPop.setMenu(menu);
}

}  // namespace tambrel
