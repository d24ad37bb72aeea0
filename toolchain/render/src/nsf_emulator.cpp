/*
 * Plays one part of one NSF track through libgme as mono 16-bit samples, and reads the track's
 * length and tags. Opening loads the data, applies the settings and starts the track, in that
 * order. Each play call then carries on where the last one stopped, so chunks must be asked for in
 * song order.
 */
#include "nsf_emulator.hpp"

#include <gme/gme.h>

namespace tambrel::render {
namespace {

// The voices in libgme's order for an NSF without expansion chips.
int muteMask(Part part) {
  // libgme silences the voices whose bits are set, so the complement of one bit leaves that voice
  // alone: Pulse2 gives every bit except bit 1.
  switch (part) {
    case Part::Mix:
      return 0;
    case Part::Pulse1:
      return ~(1 << 0);
    case Part::Pulse2:
      return ~(1 << 1);
    case Part::Triangle:
      return ~(1 << 2);
    case Part::Noise:
      return ~(1 << 3);
    case Part::Dpcm:
      return ~(1 << 4);
  }
  return 0;
}

}  // namespace

void NsfEmulator::EmuDeleter::operator()(Music_Emu* emu) const { gme_delete(emu); }

Result<NsfEmulator> NsfEmulator::open(std::span<const std::uint8_t> nsf, int sampleRate, int track,
                                      Part part) {
  Music_Emu* raw = nullptr;
  if (const gme_err_t error =
          gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &raw, sampleRate)) {
    return failed(std::string("libgme cannot open the NSF: ") + error);
  }
  // Ownership passes here, before anything else can fail, so the early return below frees the
  // emulator too.
  NsfEmulator emulator(raw, track);
  // These settings must come before gme_start_track, which would otherwise load a fade and skip
  // opening silence. A stem whose channel enters late would then no longer line up with the mix.
  gme_set_autoload_playback_limit(raw, 0);
  gme_ignore_silence(raw, 1);
  gme_mute_voices(raw, muteMask(part));
  if (const gme_err_t error = gme_start_track(raw, track)) {
    return failed(std::string("libgme cannot start the song: ") + error);
  }
  return emulator;
}

Result<void> NsfEmulator::play(std::span<std::int16_t> mono) {
  // gme_play counts the samples of both sides, so 4096 mono samples need 8192 here.
  stereo_.resize(mono.size() * 2);
  if (const gme_err_t error =
          gme_play(emu_.get(), static_cast<int>(stereo_.size()), stereo_.data())) {
    return failed(std::string("libgme cannot play the song: ") + error);
  }
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = stereo_[2 * i];
  return {};
}

TrackLength NsfEmulator::trackLength() const {
  gme_info_t* raw = nullptr;
  if (gme_track_info(emu_.get(), &raw, track_) != nullptr) return {};
  const std::unique_ptr<gme_info_t, decltype(&gme_free_info)> info(raw, &gme_free_info);
  // Zero stays a known length of 0; only negative values become -1, and 2500 becomes 2.5.
  auto seconds = [](int milliseconds) { return milliseconds < 0 ? -1.0 : milliseconds / 1000.0; };
  return {seconds(info->length), seconds(info->intro_length), seconds(info->loop_length),
          seconds(info->play_length)};
}

SongNames NsfEmulator::names() const {
  gme_info_t* raw = nullptr;
  if (gme_track_info(emu_.get(), &raw, track_) != nullptr) return {};
  const std::unique_ptr<gme_info_t, decltype(&gme_free_info)> info(raw, &gme_free_info);
  // The texts are copied into strings before info is freed. Album and track number stay empty for
  // namesOf to fill.
  return {info->game, info->author, info->copyright, {}, {}};
}

}  // namespace tambrel::render
