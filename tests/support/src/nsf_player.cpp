/*
 * Plays an NSF through libgme and turns the result into mono recordings. The constructor opens the
 * data and flattens the equalizer once; the listen methods differ only in the mute mask and
 * starting point they hand to render. Render starts the track anew each time, so one player can
 * serve several recordings in turn. libgme's errors become exceptions through throwOnError.
 */
#include "tambrel/testing/nsf_player.hpp"

#include <gme/gme.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tambrel::testing {

namespace {

void throwOnError(gme_err_t error, const char* what) {
  if (error != nullptr) throw std::runtime_error(std::string(what) + ": " + error);
}

}  // namespace

// Clamped to 0 and samples.size(), so the answer can be one past the last sample. At 44100 Hz with
// start 1.0, the time 1.5 gives 22050.
std::size_t Recording::index(double at) const {
  if (at <= start) return 0;
  return std::min(samples.size(),
                  static_cast<std::size_t>(std::llround((at - start) * sampleRate)));
}

void NsfPlayer::EmuDeleter::operator()(Music_Emu* emu) const { gme_delete(emu); }

NsfPlayer::NsfPlayer(const std::vector<std::uint8_t>& nsf, int track) : data_(nsf), track_(track) {
  Music_Emu* emu = nullptr;
  throwOnError(gme_open_data(data_.data(), static_cast<long>(data_.size()), &emu, kSampleRate),
               "libgme cannot open the NSF");
  // Owned from here on, so that a later throw still deletes the emulator.
  emu_.reset(emu);
  // Flat response, so that low fundamentals keep their strength and a held
  // level stays put long enough to be told from a waveform.
  gme_equalizer_t equalizer{};
  // Fetched first, so that fields other than treble and bass keep their values.
  gme_equalizer(emu_.get(), &equalizer);
  equalizer.treble = 0;
  equalizer.bass = 1;
  gme_set_equalizer(emu_.get(), &equalizer);
}

NsfPlayer::~NsfPlayer() = default;

Recording NsfPlayer::listen(NesVoice voice, double seconds) {
  // A set bit mutes a voice: for voice 2 the mask is ~4, which leaves bit 2 alone clear.
  return render(~(1 << static_cast<int>(voice)), 0, seconds);
}

Recording NsfPlayer::listenFrom(NesVoice voice, int fromMilliseconds, double seconds) {
  return render(~(1 << static_cast<int>(voice)), fromMilliseconds, seconds);
}

Recording NsfPlayer::listenAll(double seconds) { return render(0, 0, seconds); }

Recording NsfPlayer::render(int muteMask, int fromMilliseconds, double seconds) {
  gme_mute_voices(emu_.get(), muteMask);
  // Must come before the start, which would otherwise skip silence at the beginning and shift the
  // timeline.
  gme_ignore_silence(emu_.get(), 1);
  throwOnError(gme_start_track(emu_.get(), track_), "libgme cannot start the song");
  if (fromMilliseconds > 0) {
    throwOnError(gme_seek(emu_.get(), fromMilliseconds), "libgme cannot seek in the song");
  }
  const auto frames = static_cast<std::size_t>(std::ceil(seconds * kSampleRate));
  std::vector<short> stereo(frames * 2);
  // gme_play counts single samples, not frames, and needs an even count; both the chunk and the
  // buffer's size are even, so the last, shorter piece is too.
  constexpr std::size_t kChunk = 4096;
  for (std::size_t done = 0; done < stereo.size(); done += kChunk) {
    const auto count = static_cast<int>(std::min(kChunk, stereo.size() - done));
    throwOnError(gme_play(emu_.get(), count, stereo.data() + done), "libgme cannot play the song");
  }
  Recording recording;
  recording.sampleRate = kSampleRate;
  recording.start = fromMilliseconds / 1000.0;
  recording.samples.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    // The mean of both channels, scaled to -1 up to 1: 16384 in each gives 32768 / 65536 = 0.5.
    recording.samples[i] = static_cast<float>((stereo[2 * i] + stereo[2 * i + 1]) / 65536.0);
  }
  if (const char* warning = gme_warning(emu_.get())) recording.warning = warning;
  return recording;
}

TrackInfo NsfPlayer::info() const {
  gme_info_t* raw = nullptr;
  throwOnError(gme_track_info(emu_.get(), &raw, track_),
               "libgme cannot read the track information");
  const std::unique_ptr<gme_info_t, decltype(&gme_free_info)> info(raw, &gme_free_info);
  return {info->game, info->author, info->copyright, info->song, info->length};
}

int NsfPlayer::trackCount() const { return gme_track_count(emu_.get()); }

Recording listen(const std::vector<std::uint8_t>& nsf, NesVoice voice, double seconds) {
  NsfPlayer player(nsf);
  return player.listen(voice, seconds);
}

}  // namespace tambrel::testing
