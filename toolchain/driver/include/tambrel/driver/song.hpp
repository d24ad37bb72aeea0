#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the MML compiler hands the sound driver: every channel's events,
// already placed on whole frames, plus the tables they refer to.
namespace tambrel::driver {

enum class Voice : std::uint8_t { Pulse1, Pulse2, Triangle, Noise, Dpcm };

// The console the song is timed and tuned for: its frame rate and CPU clock.
enum class Region : std::uint8_t { Ntsc, Pal };
inline constexpr std::size_t kVoiceCount = 5;

// An exact number of frames, num / den with den > 0.
struct FrameTime {
  std::uint64_t num = 0;
  std::uint64_t den = 1;
};

struct Envelope {
  std::vector<std::uint8_t> levels;  // one volume, 0 to 15, a frame from the note's start
  std::optional<std::size_t>
      loopIndex;  // where it goes on from after its end; none: the last level holds
  // The levels from here on are its release part, played from a gated note's
  // gate to its end instead of silence, the last level held.
  std::optional<std::size_t> releaseIndex;
};

struct PitchEnvelope {
  // Timer steps up from the note's pitch, -127 to 127, one a frame from the
  // note's start; on noise, noise notes up.
  std::vector<std::int8_t> offsets;
  std::optional<std::size_t> loopIndex;     // as a volume envelope's
  std::optional<std::size_t> releaseIndex;  // as a volume envelope's
};

// A triangle swing of the pitch about each note's: it waits `delay` frames
// from the note's start, rises to `depthCents` above the note in
// `quarterFrames`, falls as far below in twice that, and so on.
struct Vibrato {
  std::uint8_t delay = 0;          // 0 to 255
  std::uint8_t quarterFrames = 1;  // 1 to 127
  std::uint8_t depthCents = 0;     // 0 to 100; 0: none
};

struct Sample {
  std::vector<std::uint8_t> bytes;  // raw DMC bytes, 16n + 1 of them, at most 4081
  std::uint8_t rate = 15;           // DMC rate index, 0 to 15
};

struct Event {
  enum class Kind : std::uint8_t { Note, Rest };
  Kind kind = Kind::Rest;
  std::uint32_t frames = 1;      // from this event's start to the next one's, at least 1
  std::uint32_t gateFrames = 0;  // a note sounds this many frames (1 to frames), then is silent
  std::uint16_t pitch =
      0;                  // pulse, triangle: timer period; noise: period index; DPCM: sample number
  std::uint8_t tone = 0;  // pulse: duty 0 to 3; noise: mode 0 or 1
  std::uint8_t volume = 15;              // constant volume 0 to 15, used when no envelope is named
  std::optional<std::uint8_t> envelope;  // envelope number
  std::optional<std::uint8_t> pitchEnvelope;  // pitch envelope number; tone voices and noise
  std::optional<std::uint8_t> dutyEnvelope;   // duty envelope number; pulses and noise
  std::optional<std::uint8_t> vibrato;        // vibrato number; tone voices
  std::optional<std::uint8_t> arpeggio;       // arpeggio number, 0 to 127; tone voices
  // The note's number as a pulse plays it (the triangle's 12 higher), which
  // an arpeggio's semitones count from: 0 is o0 c.
  std::uint8_t arpeggioNote = 0;
  // The note slides from the pitch of the note before it (rests between
  // allowed) to its own: over glideFrames, or at slideCents a frame; 0: not.
  std::uint8_t glideFrames = 0;
  // Pulses: the hardware sweep's register ($4001, $4005) for this note, in
  // place of its pitch envelope, vibrato, arpeggio and slide; 0: none.
  std::uint8_t sweep = 0;
  std::uint8_t slideCents = 0;
  bool slur = false;  // no new attack: the envelope goes on and the phase is kept
};

struct Loop {
  std::size_t firstEvent = 0;  // the event that every pass after the first starts from
  FrameTime start;             // exact time at which the first pass starts
  FrameTime
      passLength;  // exact length of one pass; later passes start at round(start + k * passLength)
  // The exact time of each event from firstEvent on, from the loop's start:
  // in pass k it starts at round(start + k * passLength + offset). When
  // empty, each event is as far from its pass's start as in the first pass.
  std::vector<FrameTime> eventOffsets;
};

struct Track {
  std::vector<Event> events;  // the first pass, from the song's start to the channel's end
  std::optional<Loop> loop;   // none: silence after the last event
};

struct Song {
  std::string title, artist, copyright;  // at most 31 bytes each, already cut by the compiler
  Region region = Region::Ntsc;
  std::array<Track, kVoiceCount> tracks;
  std::map<int, Envelope> envelopes;            // by envelope number, 0 to 255
  std::map<int, PitchEnvelope> pitchEnvelopes;  // by number, 0 to 63
  std::map<int, Envelope> dutyEnvelopes;        // levels: duties 0 to 3; by number, 0 to 63
  std::map<int, Vibrato> vibratos;              // by number, 0 to 63
  // Semitones up from the note, -63 to 63, one a frame; by number, 0 to 127.
  std::map<int, PitchEnvelope> arpeggios;
  // The pulse timers of notes 0 to 127 in the song's region, which the
  // arpeggio plays; empty: the driver's own, NTSC's.
  std::vector<std::uint16_t> noteTimers;
  std::map<int, Sample> samples;  // by sample number, 0 to 63
};

}  // namespace tambrel::driver
