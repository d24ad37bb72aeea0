#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "compile/ConfigDict.hpp"

// The state that the controller's operations share for the whole run. Only
// the controller's own operations include this header.
namespace tambrel::state {

// The source path, or none until one is adopted; once set only replaced.
extern std::optional<QString> name_file;
// The modification count: 0 nothing counted since the last load or save,
// positive unsaved changes, negative not counting (before start-up, during a load).
extern std::int32_t save_cnt;
// The built-in configurations, from init until shut-down.
extern std::unique_ptr<const ConfigList> base_configs;
// The user's configurations, from init until shut-down.
extern std::unique_ptr<ConfigList> configs;

}  // namespace tambrel::state
