#pragma once

#include "tambrel/driver/song.hpp"

namespace tambrel::bench {

// A busy chiptune loop at 150 quarter notes a minute (a sixteenth is six
// frames): a gated melody with slurs on pulse 1, a sixteenth-note arpeggio
// with a looping envelope on pulse 2, a staccato bass on the triangle, hi-hats
// and snares on the noise and a kick sample on beats; every channel starts a
// note together on each beat.
enum class BenchmarkEffects { None, All };
// With every effect: a looping pitch envelope on every note of the tone
// voices and the noise, a vibrato, an arpeggio and a glide on the tone
// voices, a looping duty envelope on the pulses, a release part in every
// volume, pitch, duty and arpeggio envelope, and loops whose passes and
// events fall between frames, so that the driver moves events a frame in
// some passes.
driver::Song benchmarkSong(BenchmarkEffects effects);

}  // namespace tambrel::bench
