#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "livecheck/SongCheck.hpp"

class QTextDocument;

namespace tambrel::livecheck {

// Checks a document's song a moment after its text stops changing, on a
// thread of its own so that typing never waits for the compiler. Only the
// newest text counts: a check that finishes after a later change began is
// dropped, and texts that changed again before their check started are
// never checked. Made and used on the main thread.
class LiveCheck : public QObject {
 public:
  // How long the text must rest before it is checked.
  static constexpr std::chrono::milliseconds kPause{300};

  // Where the text's samples are looked for, read when a check starts: the
  // source file's path and the sample folder.
  struct Place {
    QString sourcePath;
    QString sampleFolder;
  };

  // Owned by document. checked hears each check's result on the main thread.
  using Checked = std::function<void(std::shared_ptr<const CheckedSong>)>;
  LiveCheck(QTextDocument* document, std::function<Place()> place, Checked checked);
  ~LiveCheck() override;
  LiveCheck(const LiveCheck&) = delete;
  LiveCheck& operator=(const LiveCheck&) = delete;

  // Checks the text as it is without waiting for the pause: a song just read
  // is not being typed, and its marks come sooner.
  void checkNow();

 private:
  struct Request {
    std::uint64_t generation = 0;
    QByteArray text;
    Place place;
  };

  void textChanged();
  void startCheck();
  void work();
  void deliver(std::uint64_t generation, std::shared_ptr<const CheckedSong> checked);

  QTextDocument* document_;
  std::function<Place()> place_;
  Checked checked_;
  QTimer pause_;
  // The newest change's number, main thread only.
  std::uint64_t generation_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> waiting_;  // guarded by mutex_
  bool stopping_ = false;           // guarded by mutex_
  std::thread worker_;              // last, so that it starts once the rest is made
};

}  // namespace tambrel::livecheck
