// File → Export WAV…: the saved song compiled in this process and written as
// WAV files, with the options the person chooses, while a progress panel
// with Cancel shows how far the render has come.
#include <QString>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "app/TambrelCtrl.hpp"
#include "platform/BusyCursor.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "platform/ProgressPanel.hpp"
#include "platform/WavExportPanel.hpp"
#include "playback/SongExport.hpp"
#include "playback/WavExportJob.hpp"

namespace tambrel {
namespace {

std::filesystem::path filePath(const QString& path) { return path.toStdString(); }

void showExportFailure(const QString& song, const std::string& reason) {
  platform::Alert::alertWithMessageText(
      QStringLiteral("Could not export \"%1\"").arg(platform::lastPathComponent(song)),
      QStringLiteral("OK"), QString(), QString(), QString::fromStdString(reason))
      .runModal();
}

// "song.mml" gives "song.wav"; a name without an extension gets one.
QString proposedWavName(const QString& song) {
  QString name = platform::lastPathComponent(song);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) name.truncate(dot);
  return name + QStringLiteral(".wav");
}

render::RenderOptions renderOptions(const platform::WavExportOptions& chosen) {
  render::RenderOptions options;
  options.sampleRate = static_cast<render::SampleRate>(chosen.sampleRate);
  options.depth = static_cast<render::SampleDepth>(chosen.bitsPerSample);
  options.loopCount = chosen.loopCount;
  return options;
}

// "Exported song.wav (1:05)", and how many stems lie beside it.
QString exportedMessage(const QString& wav, const render::WrittenWavs& written) {
  const auto seconds = static_cast<long long>(std::lround(written.seconds));
  const QString playingTime =
      QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  const qsizetype stems = static_cast<qsizetype>(written.files.size()) - 1;
  return QStringLiteral("Exported %1 (%2)%3")
      .arg(platform::lastPathComponent(wav), playingTime,
           stems > 0 ? QStringLiteral(" and %1 stems").arg(stems) : QString());
}

// Renders on a thread of its own while the progress panel shows how far it
// has come; a cancel stops it before anything is written.
render::RenderResult<render::WrittenWavs> renderWithProgress(
    playback::SongExport song, const platform::WavExportOptions& chosen, const QString& wav) {
  playback::WavExportJob job(std::move(song), renderOptions(chosen), filePath(wav),
                             chosen.stems ? render::Stems::EachChannel : render::Stems::None);
  const platform::ProgressPanel::Ended ended = platform::ProgressPanel::runModal(
      QStringLiteral("Export WAV"),
      QStringLiteral("Exporting \"%1\"…").arg(platform::lastPathComponent(wav)),
      [&job] { return job.fractionDone(); }, [&job] { return job.isFinished(); });
  if (ended == platform::ProgressPanel::Ended::Cancelled) job.cancel();
  return job.wait();
}

}  // namespace

void TambrelCtrl::DoExportWavMenu(Sender) {
  if (!name_file) {
    mainWin.showStatusMessage(
        QStringLiteral("Save the song first: Export WAV renders the saved file"));
    return;
  }
  // The export renders the file, which must be the song on screen; the
  // user has been told when the save failed.
  if (!saveTextToFile()) return;
  const QString song = *name_file;
  // Samples are looked for where the compile's compiler looks: beside the
  // song, then in the folder that the compile passes as PCM_INCLUDE.
  Result<playback::SongExport> compiled = [&] {
    // Sound files to convert make a compile take a moment.
    const platform::BusyCursor busy;
    return playback::SongExport::compile(filePath(song), filePath(prefPCMdir.stringValue()));
  }();
  if (!compiled) {
    showExportFailure(song, compiled.error().reason);
    return;
  }

  platform::WavExportPanel optionsPanel;
  if (optionsPanel.runModal(wav_export_options, compiled->loops()) != platform::NSOKButton) return;
  wav_export_options = optionsPanel.options();
  platform::SavePanel savePanel = platform::SavePanel::savePanel();
  savePanel.setAllowedFileTypes({QStringLiteral("wav")});
  if (savePanel.runModalForDirectory(platform::stringByDeletingLastPathComponent(song),
                                     proposedWavName(song)) != platform::NSOKButton) {
    return;
  }
  const QString wav = savePanel.filename();

  const render::RenderResult<render::WrittenWavs> written =
      renderWithProgress(std::move(*compiled), wav_export_options, wav);
  if (!written) {
    if (written.error().cancelled) {
      mainWin.showStatusMessage(QStringLiteral("Export cancelled: nothing was written"));
    } else {
      showExportFailure(song, written.error().reason);
    }
    return;
  }
  mainWin.showStatusMessage(exportedMessage(wav, *written));
}

}  // namespace tambrel
