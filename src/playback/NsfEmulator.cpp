/*
 * Plays one track of an NSF image through libgme, turning its error strings into failed Results.
 * open creates the emulator, start has to come before render, and the caller renders blocks until
 * ended says so. The length is checked in ended alone, so render does not cut a block short at it.
 */
#include "playback/NsfEmulator.hpp"

#include <gme/gme.h>

#include <string>

namespace tambrel::playback {

namespace {

Result<void> checked(gme_err_t error, const char* what) {
  if (error != nullptr) return failed(std::string(what) + ": " + error);
  return {};
}

}  // namespace

void NsfEmulator::EmuDeleter::operator()(Music_Emu* emu) const { gme_delete(emu); }

Result<std::unique_ptr<NsfEmulator>> NsfEmulator::open(std::vector<std::uint8_t> nsf,
                                                       int sampleRate, int track) {
  Music_Emu* emu = nullptr;
  const Result<void> opened =
      checked(gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &emu, sampleRate),
              "The song cannot be played");
  if (!opened) return Unexpected(opened.error());
  return std::unique_ptr<NsfEmulator>(new NsfEmulator(std::move(nsf), emu, track));
}

NsfEmulator::NsfEmulator(std::vector<std::uint8_t> nsf, Music_Emu* emu, int track)
    : nsf_(std::move(nsf)), emu_(emu), track_(track), length_(readLength(emu, track)) {}

NsfEmulator::~NsfEmulator() = default;

Result<void> NsfEmulator::start(std::chrono::milliseconds from) {
  // libgme's silence detection would skip a song's opening rests and end a
  // song whose audible voices are all muted; the song plays as written and
  // ends only at a length libgme knows.
  gme_ignore_silence(emu_.get(), 1);
  if (Result<void> started = checked(gme_start_track(emu_.get(), track_), "The song cannot start");
      !started) {
    return started;
  }
  // Zero or a negative time needs no seek, as the track already stands at its beginning.
  if (from.count() <= 0) return {};
  return checked(gme_seek(emu_.get(), static_cast<int>(from.count())),
                 "The song cannot be played from that time");
}

Result<void> NsfEmulator::render(std::int16_t* stereo, int frames) {
  // libgme counts single samples, not frames: 256 frames ask for 512 values, which stereo must
  // have room for.
  return checked(gme_play(emu_.get(), 2 * frames, stereo), "The song stopped with an error");
}

void NsfEmulator::setMuteMask(int mask) { gme_mute_voices(emu_.get(), mask); }

bool NsfEmulator::ended() const {
  // With a length of 65000 ms this turns true once the position reaches 65000; without one, only
  // libgme's own end counts.
  return gme_track_ended(emu_.get()) != 0 ||
         (length_ && std::chrono::milliseconds(gme_tell(emu_.get())) >= *length_);
}

std::optional<std::chrono::milliseconds> NsfEmulator::readLength(Music_Emu* emu, int track) {
  gme_info_t* raw = nullptr;
  if (gme_track_info(emu, &raw, track) != nullptr) return std::nullopt;
  const std::unique_ptr<gme_info_t, decltype(&gme_free_info)> info(raw, &gme_free_info);
  // A length of zero or less counts as unknown; kept as a length, it would end the song at once.
  if (info->length <= 0) return std::nullopt;
  return std::chrono::milliseconds(info->length);
}

}  // namespace tambrel::playback
