#include "EventLoop.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace tambrel::bench {

void processEventsUntilIdle() {
  // A program that never runs out of work would hang the benchmark otherwise.
  const QDeadlineTimer giveUp(std::chrono::seconds(60));
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  while (!giveUp.hasExpired() && dispatcher->processEvents(QEventLoop::AllEvents)) {
  }
  QCoreApplication::sendPostedEvents();
}

}  // namespace tambrel::bench
