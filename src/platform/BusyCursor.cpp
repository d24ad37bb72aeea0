/*
 * Sets an application-wide override cursor on construction and takes it off Qt's stack on
 * destruction, so lifetimes must nest.
 */
#include "platform/BusyCursor.hpp"

#include <QApplication>
#include <QCursor>

namespace tambrel::platform {

BusyCursor::BusyCursor(Input input) {
  QApplication::setOverrideCursor(QCursor(input == Input::Waits ? Qt::WaitCursor : Qt::BusyCursor));
}

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace tambrel::platform
