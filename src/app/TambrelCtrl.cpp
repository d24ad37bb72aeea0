#include "app/TambrelCtrl.hpp"

namespace tambrel {

TambrelCtrl* TambrelCtrl::init() {
  if (NSObject::init() == nullptr) return nullptr;
  name_file.reset();
  configs = std::make_unique<ConfigList>();
  base_configs = std::make_unique<const ConfigList>(builtInConfigs());
  return this;
}

}  // namespace tambrel
