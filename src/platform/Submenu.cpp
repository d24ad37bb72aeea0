/*
 * Forwards to the QMenu it points at, so a null handle must not reach these calls.
 */
#include "platform/Submenu.hpp"

#include <QMenu>

namespace tambrel::platform {

// Also deletes addItem's actions, ending their connections.
void Submenu::removeAllItems() { menu_->clear(); }

void Submenu::addItem(const QString& title, std::function<void()> chosen) {
  QAction* item = menu_->addAction(title);
  QObject::connect(item, &QAction::triggered, std::move(chosen));
}

void Submenu::setEnabled(bool enabled) { menu_->setEnabled(enabled); }

}  // namespace tambrel::platform
