#pragma once

#include <optional>

namespace tambrel::playback {

// The NES's five voices, channels A to E, numbered as libgme numbers them
// for an NSF without expansion chips.
enum class Voice : int { Pulse1 = 0, Pulse2 = 1, Triangle = 2, Noise = 3, Dpcm = 4 };

inline constexpr int kVoiceCount = 5;

// Which voices are heard: each may be muted, and one may be soloed, which
// silences all the others whatever their own setting.
class VoiceMix {
 public:
  void setMuted(Voice voice, bool muted);
  void setSolo(std::optional<Voice> voice);
  // libgme's mute mask: bit n silences voice n.
  int muteMask() const;

 private:
  int muted_ = 0;
  std::optional<Voice> solo_;
};

}  // namespace tambrel::playback
