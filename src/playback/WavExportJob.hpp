#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "playback/SongExport.hpp"

namespace tambrel::playback {

// Writes a song's WAV files on a thread of its own, so that the thread that
// started it keeps its windows painting and can cancel it.
//
// Thread rule: make the job and call it from one thread; only the rendering
// runs on the job's thread.
//
//   WavExportJob job(std::move(song), options, "/songs/song.wav", Stems::None);
//   while (!job.isFinished()) showProgress(job.fractionDone());  // or cancel()
//   auto written = job.wait();
class WavExportJob {
 public:
  // Starts writing at once.
  WavExportJob(SongExport song, render::RenderOptions options, std::filesystem::path mixFile,
               render::Stems stems);
  // Cancels what still runs and waits for it.
  ~WavExportJob();
  WavExportJob(const WavExportJob&) = delete;
  WavExportJob& operator=(const WavExportJob&) = delete;

  // How far the rendering has come, 0 to 1.
  double fractionDone() const { return fraction_.load(std::memory_order_relaxed); }
  // Whether the job has ended, written or not.
  bool isFinished() const { return finished_.load(std::memory_order_acquire); }
  // Stops the rendering at its next progress report, before any file is
  // written; a job already writing its files finishes them.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Waits for the job's end: the files written, or why none were.
  render::RenderResult<render::WrittenWavs> wait();

 private:
  void run(const SongExport& song, const render::RenderOptions& options,
           const std::filesystem::path& mixFile, render::Stems stems);

  std::atomic<double> fraction_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::optional<render::RenderResult<render::WrittenWavs>> outcome_;  // set before finished_
  std::thread thread_;
};

}  // namespace tambrel::playback
