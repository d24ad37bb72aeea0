/*
 * Creates both configuration lists in init; until then they are null.
 */
#include "app/TambrelCtrl.hpp"

#include <QTimer>

namespace tambrel {

TambrelCtrl::TambrelCtrl() = default;

// Defined here because the unique_ptr members need QTimer complete to delete it.
TambrelCtrl::~TambrelCtrl() = default;

TambrelCtrl* TambrelCtrl::init() {
  if (NSObject::init() == nullptr) return nullptr;
  name_file.reset();
  configs = std::make_unique<ConfigList>();
  base_configs = std::make_unique<const ConfigList>(builtInConfigs());
  return this;
}

}  // namespace tambrel
