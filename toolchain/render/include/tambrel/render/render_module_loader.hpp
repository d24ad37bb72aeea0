#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "tambrel/common/result.hpp"
#include "tambrel/render/render_options.hpp"

namespace tambrel::render {

struct ModuleRender {
  std::uint64_t mixBytes = 0;
  double seconds = 0;
  int files = 0;  // the mix and its stems
};

// writeWavFiles through the render module at `module`, loaded for this call
// only, so that a program need not link the sound libraries. Fails with the
// loader's reason when the module will not load.
Result<ModuleRender> renderThroughModule(const std::filesystem::path& module,
                                         std::span<const std::uint8_t> nsf,
                                         const RenderOptions& options,
                                         const std::filesystem::path& mixFile, Stems stems);

}  // namespace tambrel::render
