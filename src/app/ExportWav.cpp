// File → Export WAV…: the saved song compiled in this process and written as
// WAV files, with the options the person chooses, while a progress panel
// with Cancel shows how far the render has come. Of an album, the song the
// cursor stands in unless the person chooses another, or every song into a
// folder, a file each.
#include <QString>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

QString fileName(const std::filesystem::path& file) {
  return QString::fromStdString(file.filename().string());
}

void showExportFailure(const QString& song, const std::string& reason) {
  platform::Alert::alertWithMessageText(
      QStringLiteral("Could not export \"%1\"").arg(platform::lastPathComponent(song)),
      QStringLiteral("OK"), QString(), QString(), QString::fromStdString(reason))
      .runModal();
}

// "1 Opening", "2 Second Wind": an album's songs as players list them; none
// for a file of one song.
QStringList songList(const playback::SongExport& songs) {
  QStringList listed;
  if (songs.songCount() == 1) return listed;
  for (std::size_t song = 0; song < songs.songCount(); ++song) {
    const QString name = QString::fromStdString(songs.name(song));
    listed << QStringLiteral("%1 %2").arg(song + 1).arg(name.isEmpty() ? QStringLiteral("(no name)")
                                                                       : name);
  }
  return listed;
}

// Whether each song loops, the one of a file of one song too.
QList<bool> songsLoop(const playback::SongExport& songs) {
  QList<bool> loop;
  for (std::size_t song = 0; song < songs.songCount(); ++song) loop << songs.loops(song);
  return loop;
}

// Whether the files of every song may go into the folder: the person is
// asked before any that is there already is written over.
bool mayReplace(const std::vector<playback::SongWav>& wavs, render::Stems stems,
                const QString& folder) {
  std::vector<std::filesystem::path> there;
  for (const playback::SongWav& wav : wavs) {
    for (const render::Part part : render::writtenParts(stems)) {
      const std::filesystem::path file = render::partFile(wav.mixFile, part);
      if (std::filesystem::exists(file)) there.push_back(file);
    }
  }
  if (there.empty()) return true;
  const QString which = there.size() == 1 ? QStringLiteral("\"%1\"").arg(fileName(there.front()))
                                          : QStringLiteral("%1 files").arg(there.size());
  return platform::Alert::alertWithMessageText(
             QStringLiteral("Replace %1 in \"%2\"?")
                 .arg(which, platform::lastPathComponent(folder)),
             QStringLiteral("Replace"), QStringLiteral("Cancel"), QString(),
             QStringLiteral("Each song's new file takes the place of the file of its name."))
             .runModal() == platform::NSAlertDefaultReturn;
}

// Where the chosen song goes, through the save panel; or every song, into
// the folder the person chooses, each named from its song. None when the
// person cancels.
std::optional<std::vector<playback::SongWav>> chooseWavFiles(
    const playback::SongExport& songs, const platform::WavExportOptions& chosen,
    const QString& song) {
  const QString songFolder = platform::stringByDeletingLastPathComponent(song);
  if (chosen.song != platform::kEverySong) {
    platform::SavePanel savePanel = platform::SavePanel::savePanel();
    savePanel.setAllowedFileTypes({QStringLiteral("wav")});
    if (savePanel.runModalForDirectory(songFolder, QString::fromStdString(songs.wavName(
                                                       static_cast<std::size_t>(chosen.song)))) !=
        platform::NSOKButton) {
      return std::nullopt;
    }
    return std::vector<playback::SongWav>{{chosen.song, filePath(savePanel.filename())}};
  }
  platform::OpenPanel folderPanel = platform::OpenPanel::openPanel();
  folderPanel.setCanChooseDirectories(true);
  if (folderPanel.runModalForDirectory(songFolder, QString(), {}) != platform::NSOKButton) {
    return std::nullopt;
  }
  std::vector<playback::SongWav> wavs;
  for (std::size_t index = 0; index < songs.songCount(); ++index) {
    wavs.push_back(
        {static_cast<int>(index), filePath(folderPanel.filename()) / songs.wavName(index)});
  }
  const render::Stems stems = chosen.stems ? render::Stems::EachChannel : render::Stems::None;
  if (!mayReplace(wavs, stems, folderPanel.filename())) return std::nullopt;
  return wavs;
}

render::RenderOptions renderOptions(const platform::WavExportOptions& chosen) {
  render::RenderOptions options;
  options.sampleRate = static_cast<render::SampleRate>(chosen.sampleRate);
  options.depth = static_cast<render::SampleDepth>(chosen.bitsPerSample);
  options.loopCount = chosen.loopCount;
  return options;
}

// "1:05"
QString playingTime(double seconds) {
  const auto whole = static_cast<long long>(std::lround(seconds));
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// "Exported song.wav (1:05)", and how many stems lie beside it; of every song
// of an album "Exported 3 songs into wavs (4:10)", their playing time together.
QString exportedMessage(const std::vector<playback::SongWav>& wavs,
                        const std::vector<render::WrittenWavs>& written) {
  double seconds = 0;
  qsizetype stems = 0;
  for (const render::WrittenWavs& song : written) {
    seconds += song.seconds;
    stems += static_cast<qsizetype>(song.files.size()) - 1;
  }
  const QString what = wavs.size() == 1
                           ? fileName(wavs.front().mixFile)
                           : QStringLiteral("%1 songs into %2")
                                 .arg(wavs.size())
                                 .arg(QString::fromStdString(
                                     wavs.front().mixFile.parent_path().filename().string()));
  return QStringLiteral("Exported %1 (%2)%3")
      .arg(what, playingTime(seconds),
           stems > 0 ? QStringLiteral(" and %1 stems").arg(stems) : QString());
}

struct ExportOutcome {
  render::RenderResult<std::vector<render::WrittenWavs>> written;
  std::size_t songsWritten = 0;  // before a cancel or a failure too
};

// Renders on a thread of its own while the progress panel shows how far it
// has come; a cancel stops it before the song it renders is written.
ExportOutcome renderWithProgress(playback::SongExport songs,
                                 const platform::WavExportOptions& chosen,
                                 const std::vector<playback::SongWav>& wavs, const QString& song) {
  playback::WavExportJob job(std::move(songs), renderOptions(chosen), wavs,
                             chosen.stems ? render::Stems::EachChannel : render::Stems::None);
  const QString message =
      wavs.size() == 1 ? QStringLiteral("Exporting \"%1\"…").arg(fileName(wavs.front().mixFile))
                       : QStringLiteral("Exporting the %1 songs of \"%2\"…")
                             .arg(wavs.size())
                             .arg(platform::lastPathComponent(song));
  const platform::ProgressPanel::Ended ended = platform::ProgressPanel::runModal(
      QStringLiteral("Export WAV"), message, [&job] { return job.fractionDone(); },
      [&job] { return job.isFinished(); });
  if (ended == platform::ProgressPanel::Ended::Cancelled) job.cancel();
  auto written = job.wait();
  return {std::move(written), job.songsWritten()};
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

  // The song the cursor stands in, as Play plays it.
  platform::WavExportOptions shown = wav_export_options;
  shown.song = static_cast<int>(compiled->songAtLine(editText.cursorLineAndColumn().first));
  platform::WavExportPanel optionsPanel;
  if (optionsPanel.runModal(shown, songsLoop(*compiled), songList(*compiled)) !=
      platform::NSOKButton) {
    return;
  }
  wav_export_options = optionsPanel.options();
  const std::optional<std::vector<playback::SongWav>> wavs =
      chooseWavFiles(*compiled, wav_export_options, song);
  if (!wavs) return;

  const ExportOutcome outcome =
      renderWithProgress(std::move(*compiled), wav_export_options, *wavs, song);
  if (!outcome.written) {
    const render::RenderFailure& failure = outcome.written.error();
    if (failure.cancelled) {
      mainWin.showStatusMessage(
          outcome.songsWritten == 0
              ? QStringLiteral("Export cancelled: nothing was written")
              : QStringLiteral("Export cancelled after %1 of %2 songs: the rest were not written")
                    .arg(outcome.songsWritten)
                    .arg(wavs->size()));
    } else if (outcome.songsWritten == 0) {
      showExportFailure(song, failure.reason);
    } else {
      showExportFailure(song, failure.reason + "\nSongs written before it: " +
                                  std::to_string(outcome.songsWritten) + " of " +
                                  std::to_string(wavs->size()) + ".");
    }
    return;
  }
  mainWin.showStatusMessage(exportedMessage(*wavs, *outcome.written));
}

}  // namespace tambrel
