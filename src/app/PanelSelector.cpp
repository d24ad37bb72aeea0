// The panel selector, over the user configurations.
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigLists.hpp"

namespace tambrel {

void TambrelCtrl::createPrefPop() {
  platform::Menu menu = configMenu({configs.get()});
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
