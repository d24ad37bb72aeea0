// The main selector, over the built-in and the user configurations.
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigLists.hpp"

namespace tambrel {

void TambrelCtrl::createMainPop() {
  mainPopup.setMenu(configMenu({base_configs.get(), configs.get()}));
}

void TambrelCtrl::createMainPopKeeping(int tag) {
  createMainPop();
  mainPopup.selectItemAtIndex(tag);
}

std::optional<ConfigDict> TambrelCtrl::getDictByPopup() {
  return recordAtTag(mainPopup.selectedTag(), {base_configs.get(), configs.get()});
}

}  // namespace tambrel
