#pragma once

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ModalSession.hpp"

namespace tambrel::testing {

// What a person does while a compile runs, from the event loop that runs
// meanwhile: each step waits for its moment, then acts, in order. The loop
// looks for the moment each time it wakes, which a timer makes it do when
// nothing else does: Qt serves timers only when the loop is idle, and a
// script that writes without end keeps it busy. When a moment has not come
// within a minute the compile is stopped, so that a program that never gets
// there fails its test instead of hanging it.
class WhileRunning : public QObject {
 public:
  struct Step {
    std::function<bool()> when;
    std::function<void()> act;
  };

  explicit WhileRunning(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [this] { takeNextStep(); });
    tick_.start(5);
    waiting_.start();
  }

  // Whether every step has acted.
  bool done() const { return next_ == steps_.size(); }

 private:
  void takeNextStep() {
    if (done() || acting_) return;
    if (!steps_[next_].when()) {
      if (waiting_.hasExpired(60000)) platform::ModalSession::abortModal();
      return;
    }
    waiting_.restart();
    // A step that clicks or types runs the loop for a moment: no step in it.
    acting_ = true;
    steps_[next_++].act();
    acting_ = false;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool acting_ = false;
  QTimer tick_;  // wakes the loop when nothing else does
  QElapsedTimer waiting_;
};

}  // namespace tambrel::testing
