/*
 * Builds one-voice songs from hand-made events, turns them into NSF images and renders a chosen
 * voice to a recording. A test passes note and rest events to songOf and the song to hear; the Hz
 * functions give the pitch to expect for a timer value.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/driver/song.hpp"
#include "tambrel/testing/listening.hpp"

// Hand-built songs for the driver's tests, and what libgme makes of them.
namespace tambrel::driver::testing {

inline constexpr double kCpuHz = tambrel::testing::kCpuHz;
inline constexpr double kFrame = tambrel::testing::kFrameSeconds;

inline Event note(std::uint16_t pitch, std::uint32_t frames) {
  Event event;
  event.kind = Event::Kind::Note;
  event.pitch = pitch;
  event.frames = frames;
  event.gateFrames = frames;
  // Half duty on the pulse voices, as the duty test's table has it.
  event.tone = 2;
  return event;
}

inline Event rest(std::uint32_t frames) {
  Event event;
  event.frames = frames;
  return event;
}

inline Song songOf(Voice voice, std::vector<Event> events) {
  Song song;
  song.tracks[static_cast<std::size_t>(voice)].events = std::move(events);
  return song;
}

inline std::vector<std::uint8_t> nsfOf(const Song& song) { return buildNsf(song).image; }

// Casts by number, so both enums must keep their voices in the same order.
inline tambrel::testing::NesVoice nesVoice(Voice voice) {
  return static_cast<tambrel::testing::NesVoice>(static_cast<int>(voice));
}

// One voice of the song, rendered alone.
inline tambrel::testing::Recording hear(const Song& song, Voice voice, double seconds) {
  return tambrel::testing::listen(nsfOf(song), nesVoice(voice), seconds);
}

// A pulse period is 16 x (timer + 1) CPU cycles and a triangle period 32 x (timer + 1), so the
// same timer sounds an octave lower on the triangle.
inline double pulseHz(unsigned timer) { return kCpuHz / (16.0 * (timer + 1)); }
inline double triangleHz(unsigned timer) { return kCpuHz / (32.0 * (timer + 1)); }

}  // namespace tambrel::driver::testing
