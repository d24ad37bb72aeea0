#pragma once

#include <QList>
#include <QStringList>

#include "platform/ModalSeam.hpp"

class QWidget;

namespace tambrel::platform {

// The small modal dialog that asks how to write a song as WAV files: of an
// album, which song or every song; the sample rate, the depth, the loop count
// (only when a song loops, and of an album only while the songs chosen hold
// one that loops) and whether each channel gets a file of its own. Main
// thread only.
class WavExportPanel {
 public:
  // Shows the options as they stand, and an album's songs (none for a file
  // of one song) to choose from; songsLoop tells of each song (the one of a
  // file of one song) whether it loops. NSOKButton (Panels.hpp) with the
  // person's choices in options(), NSCancelButton with them unchanged.
  int runModal(const WavExportOptions& shown, const QList<bool>& songsLoop,
               const QStringList& songs = {});
  const WavExportOptions& options() const { return options_; }

 private:
  WavExportOptions options_;
};

// The real dialog, for ModalSeam when a person answers.
ModalExchange askPersonForWavExportOptions(ModalExchange shown, QWidget* parent);

}  // namespace tambrel::platform
