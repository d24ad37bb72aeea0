#include "app/TambrelCtrl.hpp"

#include "app/SharedState.hpp"

namespace tambrel {

namespace state {
std::optional<QString> name_file;
std::int32_t save_cnt = -1;
std::unique_ptr<const ConfigList> base_configs;
std::unique_ptr<ConfigList> configs;
}  // namespace state

TambrelCtrl* TambrelCtrl::init() {
  if (NSObject::init() == nullptr) return nullptr;
  state::name_file.reset();
  state::configs = std::make_unique<ConfigList>();
  state::base_configs = std::make_unique<const ConfigList>(builtInConfigs());
  return this;
}

}  // namespace tambrel
