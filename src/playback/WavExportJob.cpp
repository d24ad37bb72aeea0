/*
 * Runs one export on its own thread and shares progress, cancellation and completion with the
 * caller through atomics.
 */
#include "playback/WavExportJob.hpp"

#include <utility>

namespace tambrel::playback {

WavExportJob::WavExportJob(SongExport song, render::RenderOptions options,
                           std::filesystem::path mixFile, render::Stems stems)
    : thread_([this, song = std::move(song), options, mixFile = std::move(mixFile), stems] {
        run(song, options, mixFile, stems);
      }) {}

WavExportJob::~WavExportJob() {
  cancel();
  // Not joinable once wait has joined it.
  if (thread_.joinable()) thread_.join();
}

void WavExportJob::run(const SongExport& song, const render::RenderOptions& options,
                       const std::filesystem::path& mixFile, render::Stems stems) {
  outcome_ = song.writeWavs(options, mixFile, stems, [this](double fraction) {
    fraction_.store(fraction, std::memory_order_relaxed);
    return cancelled_.load(std::memory_order_relaxed) ? render::Progress::Cancel
                                                      : render::Progress::Continue;
  });
  // Stored after outcome_ with release, so whoever sees it through isFinished also sees the
  // outcome.
  finished_.store(true, std::memory_order_release);
}

render::RenderResult<render::WrittenWavs> WavExportJob::wait() {
  if (thread_.joinable()) thread_.join();
  // Returns a copy, so wait can be called again.
  return *outcome_;
}

}  // namespace tambrel::playback
