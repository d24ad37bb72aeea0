/*
 * Keeps the mutes and the solo apart, so ending a solo brings the earlier mutes back.
 */
#include "playback/VoiceMix.hpp"

namespace tambrel::playback {

namespace {

int bit(Voice voice) { return 1 << static_cast<int>(voice); }

}  // namespace

void VoiceMix::setMuted(Voice voice, bool muted) {
  muted_ = muted ? (muted_ | bit(voice)) : (muted_ & ~bit(voice));
}

void VoiceMix::setSolo(std::optional<Voice> voice) { solo_ = voice; }

int VoiceMix::muteMask() const {
  constexpr int kAll = (1 << kVoiceCount) - 1;
  // Soloing Triangle, bit 2, gives 31 & ~4 = 27.
  return solo_ ? (kAll & ~bit(*solo_)) : muted_;
}

}  // namespace tambrel::playback
