/*
 * Makes a sound converter out of a shared library, which is opened at the first conversion and
 * called through a plain function pointer. A failure to load is kept as text and handed back as
 * the message of each conversion, so the caller sees it like a failed sample.
 */
#include "tambrel/mml/sound_module_loader.hpp"

#include <dlfcn.h>

#include <array>
#include <memory>

#include "tambrel/mml/sound_module_interface.hpp"

namespace tambrel::mml {
namespace {

// The module stays loaded for the life of the process once opened: the
// converter may be called for every sample of a song.
class SoundModule {
 public:
  explicit SoundModule(const std::filesystem::path& file) {
    // RTLD_NOW resolves the module's functions at once, so a missing one fails here with a message
    // and not in the middle of a conversion.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      // The text is copied right away, as a later dl call may overwrite it.
      error_ = dlerror();
      return;
    }
    function_ = reinterpret_cast<SoundModuleFunction>(dlsym(handle_, kSoundModuleFunction));
    if (function_ == nullptr) error_ = dlerror();
  }
  ~SoundModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  SoundModule(const SoundModule&) = delete;
  SoundModule& operator=(const SoundModule&) = delete;

  SoundConversion convert(const std::filesystem::path& file, int rate) const {
    SoundConversion conversion;
    // Covers both failures, a module that did not open and one without the function; error_ tells
    // which.
    if (function_ == nullptr) {
      conversion.message = "the sound converter cannot be loaded: " + error_;
      return conversion;
    }
    std::array<unsigned char, kSoundModuleSampleBytes> bytes{};
    std::array<char, kSoundModuleMessageBytes> message{};
    std::size_t length = 0;
    conversion.converted =
        function_(file.c_str(), rate, bytes.data(), &length, message.data()) != 0;
    conversion.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    conversion.message = message.data();
    return conversion;
  }

 private:
  void* handle_ = nullptr;
  SoundModuleFunction function_ = nullptr;
  std::string error_;
};

}  // namespace

SoundConverter soundModuleConverter(std::filesystem::path module) {
  // Copies of the returned function share this one slot, so the module is opened once between them
  // and closed when the last copy goes. A failed load fills the slot too and is not tried again.
  auto loaded = std::make_shared<std::unique_ptr<SoundModule>>();
  return [module = std::move(module), loaded](const std::filesystem::path& file, int rate) {
    if (!*loaded) *loaded = std::make_unique<SoundModule>(module);
    return (*loaded)->convert(file, rate);
  };
}

}  // namespace tambrel::mml
