#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "tambrel/common/result.hpp"
#include "tambrel/render/render_options.hpp"
#include "tambrel/render/stem_files.hpp"

// NSF images played by libgme into WAV files made by libsndfile.
namespace tambrel::render {

template <typename T>
using RenderResult = Result<T, RenderFailure>;

struct RenderedWav {
  std::vector<std::byte> bytes;  // the whole file
  double seconds = 0;            // how long it plays
};

// A mono WAV file of one part of the NSF's song that options.track names. The mix is what
// libgme plays; the parts add up to it within a step of rounding each,
// unless the mix is loud enough to clip.
RenderResult<RenderedWav> renderWav(std::span<const std::uint8_t> nsf, const RenderOptions& options,
                                    Part part = Part::Mix, const ProgressCallback& progress = {});

struct WrittenWavs {
  std::vector<std::filesystem::path> files;  // the mix first, then the stems
  std::uint64_t mixBytes = 0;
  double seconds = 0;  // how long each plays
};

// What an export writes: the mix and, with stems, each channel.
std::vector<Part> writtenParts(Stems stems);

// Renders the mix to `mixFile` and, with stems, each channel beside it
// (partFile), every one in memory before the first is written, so that a
// cancel or a failure to render writes nothing. Each file is replaced
// atomically and synced: no partial file ever, an older one whole when its
// write fails; the files written before a failed one stay written.
RenderResult<WrittenWavs> writeWavFiles(std::span<const std::uint8_t> nsf,
                                        const RenderOptions& options,
                                        const std::filesystem::path& mixFile, Stems stems,
                                        const ProgressCallback& progress = {});

}  // namespace tambrel::render
