#pragma once

#include <QString>
#include <functional>

class QMenu;

namespace tambrel::platform {

// A menu whose items the program sets while it runs. A non-owning handle.
class Submenu {
 public:
  Submenu() = default;
  explicit Submenu(QMenu* menu) : menu_(menu) {}

  void removeAllItems();
  // Adds an item at the end that calls chosen when picked.
  void addItem(const QString& title, std::function<void()> chosen);
  // A menu with no item is shown dimmed rather than opening empty.
  void setEnabled(bool enabled);

  QMenu* widget() const { return menu_; }
  explicit operator bool() const { return menu_ != nullptr; }

 private:
  QMenu* menu_ = nullptr;
};

}  // namespace tambrel::platform
