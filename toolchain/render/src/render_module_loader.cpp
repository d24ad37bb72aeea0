/*
 * Loads the renderer as a shared library for one call, hands it a flat request and turns its
 * report into a result or an error. The library is unloaded when the call returns, so what goes
 * back is built from the report, which lives in this function's own frame.
 */
#include "tambrel/render/render_module_loader.hpp"

#include <dlfcn.h>

#include <memory>
#include <string>

#include "tambrel/render/render_module_interface.hpp"

namespace tambrel::render {
namespace {

struct ModuleCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

// The request owns nothing: it points into nsf, options.trackName and mixFile, so all three must
// outlive its use.
RenderModuleRequest requestOf(std::span<const std::uint8_t> nsf, const RenderOptions& options,
                              const std::string& mixFile, Stems stems) {
  RenderModuleRequest request{};
  request.nsf = nsf.data();
  request.nsfBytes = nsf.size();
  request.mixFile = mixFile.c_str();
  request.track = options.track;
  request.trackName = options.trackName.c_str();
  request.sampleRate = static_cast<int>(options.sampleRate);
  request.bitsPerSample = static_cast<int>(options.depth);
  request.loopCount = options.loopCount;
  request.stems = stems == Stems::EachChannel ? 1 : 0;
  // Fields left at zero carry meaning: an intro of 120 frames without a loop sends lengthGiven 1,
  // intro 120, introInFrames 1 and loop 0, which the module reads as no loop.
  if (options.length) {
    request.lengthGiven = 1;
    request.intro = options.length->intro.count();
    request.introInFrames = options.length->intro.inFrames() ? 1 : 0;
    if (options.length->loop) {
      request.loop = options.length->loop->count();
      request.loopInFrames = options.length->loop->inFrames() ? 1 : 0;
    }
  }
  return request;
}

}  // namespace

Result<ModuleRender> renderThroughModule(const std::filesystem::path& module,
                                         std::span<const std::uint8_t> nsf,
                                         const RenderOptions& options,
                                         const std::filesystem::path& mixFile, Stems stems) {
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
  // render; RTLD_LOCAL keeps the module's symbols out of later lookups.
  const std::unique_ptr<void, ModuleCloser> handle(dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) return failed(std::string("the renderer cannot be loaded: ") + dlerror());
  const auto render =
      reinterpret_cast<RenderModuleFunction>(dlsym(handle.get(), kRenderModuleFunction));
  if (render == nullptr) return failed(std::string("the renderer cannot be loaded: ") + dlerror());
  // Kept in a named variable because the request holds its c_str() until render returns.
  const std::string mixFileName = mixFile.string();
  const RenderModuleRequest request = requestOf(nsf, options, mixFileName, stems);
  RenderModuleReport report{};
  if (render(&request, &report) == 0) return failed(report.message);
  return ModuleRender{report.mixBytes, report.seconds, report.files};
}

}  // namespace tambrel::render
