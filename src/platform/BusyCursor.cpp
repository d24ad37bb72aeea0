#include "platform/BusyCursor.hpp"

#include <QApplication>
#include <QCursor>

namespace tambrel::platform {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace tambrel::platform
