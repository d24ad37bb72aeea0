#pragma once

#include <cstddef>
#include <cstdint>

// The driver's byte-code, as src/driver.s reads it.
namespace tambrel::driver::byte_code {

inline constexpr std::uint8_t kNoteLast = 0x7F;  // $00-$7F: a note by pitch-table index or number
inline constexpr std::uint8_t kRest = 0x80;
inline constexpr std::uint8_t kLength8 = 0x81;
inline constexpr std::uint8_t kLength16 = 0x82;
inline constexpr std::uint8_t kGate8 = 0x83;
inline constexpr std::uint8_t kGate16 = 0x84;
inline constexpr std::uint8_t kNoteLiteral = 0x85;
inline constexpr std::uint8_t kSlur = 0x86;
inline constexpr std::uint8_t kEnd = 0x87;
inline constexpr std::uint8_t kLate8 = 0x88;  // + 1 byte: the next event starts late from there
inline constexpr std::uint8_t kFullGate = 0x89;
inline constexpr std::uint8_t kLate16 = 0x8A;         // + 2 bytes
inline constexpr std::uint8_t kLate32 = 0x8B;         // + 4 bytes
inline constexpr std::uint8_t kPitchEnvelope = 0x8C;  // + pitch envelope 0-63, or none
inline constexpr std::uint8_t kNoPitchEnvelope = 0xFF;
inline constexpr std::uint8_t kDutyEnvelope = 0x8D;  // + duty envelope 0-63, or none
inline constexpr std::uint8_t kNoDutyEnvelope = 0xFF;
inline constexpr std::uint8_t kExtended = 0x8E;  // + the extended command's byte
inline constexpr std::uint8_t kVibrato = 0x00;   // extended, + delay, quarter (0: none)
inline constexpr std::uint8_t kArpeggio = 0x01;  // extended, + arpeggio 0-127, or none
inline constexpr std::uint8_t kNoArpeggio = 0xFF;
inline constexpr std::uint8_t kSweep = 0x02;            // extended, + the sweep register, 0: none
inline constexpr std::uint8_t kEnvelopeAbove47 = 0x03;  // extended, + envelope 48-255
inline constexpr std::uint8_t kBank = 0x04;     // extended, + a bank: the track goes on in it
inline constexpr std::uint8_t kBankEnd = 0x05;  // extended, + the loop target's bank, then as kEnd
inline constexpr std::uint8_t kVibratoStep = 0x8F;  // + 16 bits: timer steps a frame, 8.8
inline constexpr std::uint8_t kPitchEnvelopeJump =
    0x80;                                           // in pitch envelope data, as kEnvelopeJump
inline constexpr std::uint8_t kVolume = 0x90;       // + volume 0-15
inline constexpr std::uint8_t kTone = 0xA0;         // + tone 0-3
inline constexpr std::uint8_t kShortLength = 0xA3;  // + frames 1-25
inline constexpr std::uint8_t kShortLengthMax = 25;
// + a body's first byte, 16 bits: the driver reads the body, which ends in
// kReturn, then goes on after the call. A body holds no call.
inline constexpr std::uint8_t kCall = 0xBD;
inline constexpr std::uint8_t kReturn = 0xBE;
// After a run of commands: + the passes after the first, then the run's
// first byte, 16 bits.
inline constexpr std::uint8_t kLoop = 0xBF;
inline constexpr std::uint8_t kEnvelope = 0xC0;  // + envelope 0-47
inline constexpr unsigned kShortEnvelopes = 48;
// + instrument 0-13: the duty envelope, tone, volume or envelope and pitch
// envelope of the following notes at once, from the instrument table.
inline constexpr std::uint8_t kInstrument = 0xF0;
inline constexpr unsigned kInstruments = 14;
// Commands of most notes with a slide or an arpeggio, one byte each.
inline constexpr std::uint8_t kSlide = 0xFE;         // + frames (0: none), offset + 1/2, step
inline constexpr std::uint8_t kArpeggioNote = 0xFF;  // + the note's number
inline constexpr std::uint8_t kEnvelopeJump = 0xFF;  // in envelope data: two address bytes follow

// Frame counts of more than 255 go in "count form", as the driver counts:
// low byte n mod 256, high byte (n - 1) div 256.
inline constexpr unsigned countForm(std::uint32_t frames) {
  return (frames & 0xFF) | (((frames - 1) >> 8) << 8);
}

// What the driver starts every track with, before any command.
inline constexpr unsigned kInitialVolume = 15;
inline constexpr unsigned kInitialPulseTone = 2;
inline constexpr unsigned kInitialNoiseTone = 0;

// Song header layout (offsets from song_header): per-voice records of four
// bytes, at 4 * voice in each group.
inline constexpr std::size_t kHeaderStream = 0;
inline constexpr std::size_t kHeaderLoop = 2;
inline constexpr std::size_t kHeaderStep = 20;         // 32 bits
inline constexpr std::size_t kHeaderDenominator = 40;  // 32 bits
inline constexpr std::size_t kHeaderAccumulator = 60;  // 32 bits
inline constexpr std::size_t kHeaderTables = 80;
inline constexpr std::size_t kTableCount = 13;
// A banked track's first bank (0: none), the slot its banks are mapped in,
// and the slot's first address's high byte.
inline constexpr std::size_t kHeaderBank = 106;
inline constexpr std::size_t kHeaderSlot = 107;
inline constexpr std::size_t kHeaderSlotStart = 108;
inline constexpr std::size_t kHeaderSize = kHeaderSlotStart + 4 * 4 + 1;
// The instrument table follows the header: for each instrument, the duty
// envelope's address (high byte 0: none), the tone as the driver keeps it,
// the envelope's address or (high byte 0) the constant volume, the pitch
// envelope's address (high byte 0: none), and a byte unused.
inline constexpr std::size_t kInstrumentBytes = 8;

inline constexpr std::size_t kPitchTableSize = 128;
inline constexpr std::uint32_t kMaxEventFrames = 65000;  // longer events are split

}  // namespace tambrel::driver::byte_code
