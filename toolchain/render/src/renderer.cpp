/*
 * Turns an NSF into finished WAV files, one for the mix and, on request, one for each channel. For
 * each part, renderWav starts a fresh emulator, plans the length, and passes chunks through
 * playing, scaling and encoding. writeWavFiles keeps all the results in memory and starts saving
 * only when every part has rendered, so a failed or cancelled render touches no file. If saving
 * fails, it stops there and the files already saved remain.
 */
#include "tambrel/render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "nsf_emulator.hpp"
#include "render_plan.hpp"
#include "tambrel/common/atomic_write.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "wav_encoder.hpp"

namespace tambrel::render {
namespace {

// Samples between progress reports: a tenth of a second of sound, a fraction
// of a millisecond of work.
constexpr std::size_t kChunkSamples = 4096;

Unexpected<RenderFailure> renderFailed(std::string reason) {
  return Unexpected(RenderFailure{std::move(reason), false});
}

// The flag set to true is what lets a caller tell a cancelled render from a failed one.
Unexpected<RenderFailure> cancelled() {
  return Unexpected(RenderFailure{"the render was cancelled", true});
}

// A sample of libgme's at the file's depth, with the fade's gain, at full 32-bit scale.
std::int32_t scaled(std::int16_t sample, double gain, SampleDepth depth) {
  // Rounding happens at the file's depth and the result is then shifted up, so the low bits are
  // zero and narrowing loses nothing. At 16 bits, 101 with gain 0.5 rounds to 51; the 24-bit path
  // keeps the half step as 12928, which is 50.5 * 256. Even -32768 at gain 1 fits, landing exactly
  // on the lowest 32-bit value.
  if (depth == SampleDepth::Bits16) {
    return static_cast<std::int32_t>(std::lround(sample * gain)) * 65536;
  }
  return static_cast<std::int32_t>(std::lround(sample * 256 * gain)) * 256;
}

RenderResult<RenderPlan> plan(std::span<const std::uint8_t> nsf, const RenderOptions& options,
                              const NsfEmulator& emulator) {
  Result<RenderPlan> planned =
      planRender(options, driver::playPeriodSeconds(nsf), emulator.trackLength());
  if (!planned) return renderFailed(planned.error().reason);
  return *planned;
}

// An album's song is titled by its own name, numbered as players count, its
// album the NSF's title.
SongNames namesOf(const NsfEmulator& emulator, const RenderOptions& options) {
  SongNames names = emulator.names();
  if (!options.trackName.empty()) {
    // The exchange hands the old title to the album while the song's name takes its place: track 0
    // named "Cave" in an NSF titled "Quest" gets title "Cave", album "Quest" and number "1".
    names.album = std::exchange(names.title, options.trackName);
    names.trackNumber = std::to_string(options.track + 1);
  }
  return names;
}

}  // namespace

RenderResult<RenderedWav> renderWav(std::span<const std::uint8_t> nsf, const RenderOptions& options,
                                    Part part, const ProgressCallback& progress) {
  // The emulator comes first because both the plan and the encoder's tags are read from it.
  Result<NsfEmulator> emulator =
      NsfEmulator::open(nsf, static_cast<int>(options.sampleRate), options.track, part);
  if (!emulator) return renderFailed(emulator.error().reason);
  const RenderResult<RenderPlan> planned = plan(nsf, options, *emulator);
  if (!planned) return Unexpected(planned.error());
  Result<std::unique_ptr<WavEncoder>> encoder =
      WavEncoder::open(options.sampleRate, options.depth, namesOf(*emulator, options));
  if (!encoder) return renderFailed(encoder.error().reason);

  std::vector<std::int16_t> played(kChunkSamples);
  std::vector<std::int32_t> scaledSamples(kChunkSamples);
  // A plan of 0 samples skips the loop, so the progress division below never has a zero divisor.
  for (std::int64_t done = 0; done < planned->samples;) {
    // The last chunk is cut to what remains: 10000 samples go as 4096, 4096 and 1808.
    const auto count =
        static_cast<std::size_t>(std::min<std::int64_t>(kChunkSamples, planned->samples - done));
    const std::span chunk(played.data(), count);
    if (const Result<void> playedChunk = emulator->play(chunk); !playedChunk) {
      return renderFailed(playedChunk.error().reason);
    }
    for (std::size_t i = 0; i < count; ++i) {
      // The gain needs the position in the whole song; an index within the chunk would restart the
      // fade at each chunk.
      const auto index = done + static_cast<std::int64_t>(i);
      scaledSamples[i] = scaled(chunk[i], planned->gainAt(index), options.depth);
    }
    if (const Result<void> appended = (*encoder)->append({scaledSamples.data(), count});
        !appended) {
      return renderFailed(appended.error().reason);
    }
    done += static_cast<std::int64_t>(count);
    // The last report is exactly 1, since done then equals the planned samples. Cancelling on that
    // report still discards the render.
    if (progress && progress(static_cast<double>(done) / static_cast<double>(planned->samples)) ==
                        Progress::Cancel) {
      return cancelled();
    }
  }
  Result<std::vector<std::byte>> bytes = (*encoder)->finish();
  if (!bytes) return renderFailed(bytes.error().reason);
  return RenderedWav{std::move(*bytes),
                     static_cast<double>(planned->samples) / static_cast<int>(options.sampleRate)};
}

// The mix must stay first: writeWavFiles takes its size and duration from the front of the list.
std::vector<Part> writtenParts(Stems stems) {
  std::vector<Part> parts = {Part::Mix};
  if (stems == Stems::EachChannel) parts.insert(parts.end(), kStemParts.begin(), kStemParts.end());
  return parts;
}

RenderResult<WrittenWavs> writeWavFiles(std::span<const std::uint8_t> nsf,
                                        const RenderOptions& options,
                                        const std::filesystem::path& mixFile, Stems stems,
                                        const ProgressCallback& progress) {
  const std::vector<Part> parts = writtenParts(stems);

  std::vector<RenderedWav> rendered;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    // Each part a like share of the whole.
    const ProgressCallback partProgress = [&](double fraction) {
      if (!progress) return Progress::Continue;
      // With six parts, halfway through the third (index 2) reports 2.5 / 6, about 0.42.
      return progress((static_cast<double>(index) + fraction) / static_cast<double>(parts.size()));
    };
    RenderResult<RenderedWav> wav = renderWav(nsf, options, parts[index], partProgress);
    if (!wav) return Unexpected(wav.error());
    rendered.push_back(std::move(*wav));
  }

  WrittenWavs written;
  written.mixBytes = rendered.front().bytes.size();
  written.seconds = rendered.front().seconds;
  // Results pair with parts by index, so both lists must keep the same order.
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const std::filesystem::path file = partFile(mixFile, parts[index]);
    if (const Result<void> saved =
            writeFileAtomically(file.string(), rendered[index].bytes, Durability::Synced);
        !saved) {
      return renderFailed("cannot write " + file.string() + ": " + saved.error().reason);
    }
    written.files.push_back(file);
  }
  return written;
}

}  // namespace tambrel::render
