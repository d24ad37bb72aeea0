/*
 * Builds a bare text view with the program's font, size, wrapping and read-only state, so that
 * both lay out text alike.
 */
#include "FloorView.hpp"

#include <QCoreApplication>

namespace tambrel::bench {

std::unique_ptr<QPlainTextEdit> floorViewLike(const QPlainTextEdit& programView) {
  auto view = std::make_unique<QPlainTextEdit>();
  view->setReadOnly(programView.isReadOnly());
  view->setFont(programView.font());
  view->setLineWrapMode(programView.lineWrapMode());
  view->resize(programView.size());
  view->show();
  // Handles the events of the first showing now, before anything is timed.
  QCoreApplication::processEvents();
  return view;
}

}  // namespace tambrel::bench
