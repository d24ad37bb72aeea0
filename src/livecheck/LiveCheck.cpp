#include "livecheck/LiveCheck.hpp"

#include <QTextDocument>

namespace tambrel::livecheck {

LiveCheck::LiveCheck(QTextDocument* document, std::function<Place()> place, Checked checked)
    : QObject(document),
      document_(document),
      place_(std::move(place)),
      checked_(std::move(checked)),
      worker_([this] { work(); }) {
  pause_.setSingleShot(true);
  // A coarse timer may end the pause a twentieth early, in the middle of typing.
  pause_.setTimerType(Qt::PreciseTimer);
  pause_.setInterval(kPause);
  connect(&pause_, &QTimer::timeout, this, &LiveCheck::startCheck);
  // Formats the highlighter sets change no character and come with no change
  // of contents, so only edits and loads start the pause.
  connect(document, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
    if (removed != 0 || added != 0) textChanged();
  });
}

LiveCheck::~LiveCheck() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  wake_.notify_one();
  worker_.join();
}

void LiveCheck::textChanged() {
  // A check under way is of an older text from now on.
  ++generation_;
  pause_.start();
}

void LiveCheck::checkNow() {
  pause_.stop();
  startCheck();
}

void LiveCheck::startCheck() {
  Request request{generation_, document_->toPlainText().toUtf8(), place_()};
  {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(request);
  }
  wake_.notify_one();
}

void LiveCheck::work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      request = std::move(*waiting_);
      waiting_.reset();
    }
    auto checked = std::make_shared<const CheckedSong>(
        checkSong(std::move(request.text), request.place.sourcePath, request.place.sampleFolder));
    const std::uint64_t generation = request.generation;
    // Queued to this object, the result is dropped with it when it goes first.
    QMetaObject::invokeMethod(
        this, [this, generation, checked] { deliver(generation, checked); }, Qt::QueuedConnection);
  }
}

void LiveCheck::deliver(std::uint64_t generation, std::shared_ptr<const CheckedSong> checked) {
  if (generation == generation_) checked_(std::move(checked));
}

}  // namespace tambrel::livecheck
