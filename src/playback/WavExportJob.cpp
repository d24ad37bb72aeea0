/*
 * Renders the listed songs in order on a worker thread, which shares only atomics with the caller
 * while it runs. The results are plain members, to be read once the thread has been joined.
 */
#include "playback/WavExportJob.hpp"

#include <utility>

namespace tambrel::playback {

// thread_ is declared last, so the flags and results that run uses exist before it starts.
WavExportJob::WavExportJob(SongExport songs, render::RenderOptions options,
                           std::vector<SongWav> wavs, render::Stems stems)
    : thread_([this, songs = std::move(songs), options, wavs = std::move(wavs), stems] {
        run(songs, options, wavs, stems);
      }) {}

// Destroying a thread that is still joinable would terminate the program.
WavExportJob::~WavExportJob() {
  cancel();
  if (thread_.joinable()) thread_.join();
}

void WavExportJob::run(const SongExport& songs, render::RenderOptions options,
                       const std::vector<SongWav>& wavs, render::Stems stems) {
  const auto count = static_cast<double>(wavs.size());
  for (std::size_t index = 0; index < wavs.size(); ++index) {
    options.track = wavs[index].song;
    // Each song a like share of the whole.
    const render::RenderResult<render::WrittenWavs> written =
        songs.writeWavs(options, wavs[index].mixFile, stems, [&](double fraction) {
          // Half of the second of four songs gives (1 + 0.5) / 4 = 0.375.
          fraction_.store((static_cast<double>(index) + fraction) / count,
                          std::memory_order_relaxed);
          return cancelled_.load(std::memory_order_relaxed) ? render::Progress::Cancel
                                                            : render::Progress::Continue;
        });
    if (!written) {
      failure_ = written.error();
      break;
    }
    written_.push_back(*written);
  }
  // The release pairs with the acquire in isFinished(): who sees true also sees the results.
  finished_.store(true, std::memory_order_release);
}

render::RenderResult<std::vector<render::WrittenWavs>> WavExportJob::wait() {
  if (thread_.joinable()) thread_.join();
  if (failure_) return Unexpected(*failure_);
  return written_;
}

}  // namespace tambrel::playback
