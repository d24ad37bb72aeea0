#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "playback/SongExport.hpp"

namespace tambrel::playback {

// A song of the export (from 0) and the file its mix is written into.
struct SongWav {
  int song = 0;
  std::filesystem::path mixFile;
};

// Writes songs' WAV files on a thread of its own, one song after another, so
// that the thread that started it keeps its windows painting and can cancel it.
//
// Thread rule: make the job and call it from one thread; only the rendering
// runs on the job's thread.
//
//   WavExportJob job(std::move(songs), options, {{0, "/songs/song.wav"}}, Stems::None);
//   while (!job.isFinished()) showProgress(job.fractionDone());  // or cancel()
//   auto written = job.wait();
class WavExportJob {
 public:
  // Starts writing at once.
  WavExportJob(SongExport songs, render::RenderOptions options, std::vector<SongWav> wavs,
               render::Stems stems);
  // Cancels what still runs and waits for it.
  ~WavExportJob();
  WavExportJob(const WavExportJob&) = delete;
  WavExportJob& operator=(const WavExportJob&) = delete;

  // How far the rendering has come, 0 to 1, over every song.
  double fractionDone() const { return fraction_.load(std::memory_order_relaxed); }
  // Whether the job has ended, written or not.
  bool isFinished() const { return finished_.load(std::memory_order_acquire); }
  // Stops the rendering at its next progress report, before the song that
  // renders is written; a song already writing its files finishes them, and
  // the songs before it stay written.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Waits for the job's end: each song's files written, or why the song that
  // failed, or was cancelled, was not; the songs before it stay written, as
  // songsWritten() counts.
  render::RenderResult<std::vector<render::WrittenWavs>> wait();
  // The songs whose files are written; after wait().
  std::size_t songsWritten() const { return written_.size(); }

 private:
  void run(const SongExport& songs, render::RenderOptions options, const std::vector<SongWav>& wavs,
           render::Stems stems);

  std::atomic<double> fraction_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  // Both set before finished_.
  std::vector<render::WrittenWavs> written_;
  std::optional<render::RenderFailure> failure_;
  std::thread thread_;
};

}  // namespace tambrel::playback
