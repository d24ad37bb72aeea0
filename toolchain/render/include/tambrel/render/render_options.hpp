#pragma once

#include <functional>
#include <optional>
#include <string>

// What the renderer is asked to make, in the standard library only, so that a
// caller that loads the renderer as a module need not link the sound libraries.
namespace tambrel::render {

enum class SampleRate { Hz44100 = 44100, Hz48000 = 48000 };
enum class SampleDepth { Bits16 = 16, Bits24 = 24 };

// A stretch of the song in seconds, or in frames: calls of the NSF's play
// routine, which the renderer turns into seconds with the NSF header's period.
class SongTime {
 public:
  static SongTime frames(double count) { return SongTime(count, Unit::Frames); }
  static SongTime seconds(double count) { return SongTime(count, Unit::Seconds); }

  double inSeconds(double framePeriodSeconds) const {
    return unit_ == Unit::Frames ? count_ * framePeriodSeconds : count_;
  }
  double count() const { return count_; }
  bool inFrames() const { return unit_ == Unit::Frames; }

 private:
  enum class Unit { Frames, Seconds };
  SongTime(double count, Unit unit) : count_(count), unit_(unit) {}
  double count_;
  Unit unit_;
};

// How long the song plays as the compiler knows it: up to its loop point (or
// its end, when it does not loop), then one pass of the loop.
struct SongLength {
  SongTime intro = SongTime::frames(0);
  std::optional<SongTime> loop;  // none: the song ends after the intro
};

inline constexpr double kFadeOutSeconds = 3.0;

struct RenderOptions {
  // The NSF's song, from 0: an album's songs after the first are 1 on.
  int track = 0;
  SampleRate sampleRate = SampleRate::Hz44100;
  SampleDepth depth = SampleDepth::Bits16;
  // A looping song plays its intro, this many passes of its loop, then goes on
  // for kFadeOutSeconds more while fading to silence. A song that ends plays
  // to its end.
  int loopCount = 2;
  // None: libgme's track information, and when that knows nothing either, its
  // default play length followed by the fade.
  std::optional<SongLength> length;
  // An album's song's own name: the file is titled by it, and its album by
  // the NSF's title. Empty: titled by the NSF's title alone.
  std::string trackName;
};

enum class Stems { None, EachChannel };

// Called from the rendering thread every few thousand samples with the part
// done, 0 to 1; answering Cancel stops the render before anything is written.
enum class Progress { Continue, Cancel };
using ProgressCallback = std::function<Progress(double fractionDone)>;

// Why a render made no file; `cancelled` tells a cancel from a failure.
struct RenderFailure {
  std::string reason;
  bool cancelled = false;
};

}  // namespace tambrel::render
