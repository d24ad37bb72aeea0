#pragma once

#include <QString>
#include <QStringList>
#include <deque>

namespace tambrel::platform {

// The one place where a person's answers to modal questions come from.
// In the program the real dialogs ask; a test announces each answer it will
// give beforehand, and a modal that nobody announced fails the test.
enum class ModalKind { Alert, OpenPanel, SavePanel, WavExportOptions };

// The export options' song of an album that stands for each of its songs,
// each written into a file of its own.
inline constexpr int kEverySong = -1;

// How a song is written as WAV files, as the export options dialog shows and
// takes it.
struct WavExportOptions {
  int sampleRate = 44100;  // 44100 or 48000
  int bitsPerSample = 16;  // 16 or 24
  int loopCount = 2;       // passes through a looping song's loop, 1 to 99
  bool stems = false;      // one file per channel beside the mix
  int song = 0;            // an album's song, from 0, or kEverySong
  bool operator==(const WavExportOptions&) const = default;
};

// What a modal showed and what the person answered.
struct ModalExchange {
  ModalKind kind = ModalKind::Alert;
  // Shown: an alert's message, informative text and buttons; a panel's
  // directory, proposed name and filter.
  QString message, informative, defaultButton, alternateButton, otherButton;
  QString directory, proposedName;
  // A panel's filter, by file extension without the dot; empty for any file.
  QStringList fileTypes;
  // An open panel that chooses a folder rather than a file.
  bool choosesFolders = false;
  // The export options dialog's: whether it asks for a loop count (a song
  // loops), whether each song loops (the count is asked of those that do),
  // and its options, shown as they stand and answered as chosen.
  bool asksLoopCount = false;
  QList<bool> songsLoop;
  // An album's songs as it lists them to choose from, "2 Second Wind"; none
  // for a file of one song, of which it asks nothing.
  QStringList songs;
  WavExportOptions wavExport;
  // Answered: an alert's 1, 0 or -1; a panel's 1 when a file was chosen, 0 otherwise.
  int result = 0;
  QString filename;  // a panel's chosen full path
};

class ModalSeam {
 public:
  // From now on modals take announced answers instead of asking a person.
  static void scriptAnswers();
  // The next modal of this kind answers so.
  static void announce(ModalKind kind, int result, const QString& filename = QString());
  // The next export options dialog answers so, with these options.
  static void announceWavExport(int result, const WavExportOptions& chosen);
  // Whether every announced answer has been taken.
  static bool allAnswered();
  // The modals run since scripting began, with what they showed.
  static const std::deque<ModalExchange>& history();
  static void clearHistory();

  // Runs a modal: through the real dialog, or from the announced answers.
  // An unannounced modal in a scripted run ends the process with a message.
  static ModalExchange run(ModalExchange shown);
};

}  // namespace tambrel::platform
