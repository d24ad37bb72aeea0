// Linked into a start-up probe: when the application's event loop first has
// nothing left to do and is about to wait, one byte goes to standard output
// and the process ends at once, so that the parent can time start-up alone.
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>

namespace {

void reportIdle() {
  const char ready = '!';
  while (::write(STDOUT_FILENO, &ready, 1) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

// Connected from the loop's first turn, so that what start-up posted before
// the loop ran is handled first.
void watchForIdle() {
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &reportIdle);
}

void armIdleWatch() { QTimer::singleShot(0, QCoreApplication::instance(), &watchForIdle); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(armIdleWatch)
