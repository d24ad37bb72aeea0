#pragma once

class QPushButton;

namespace tambrel::platform {

// A push button. A non-owning handle.
class Button {
 public:
  Button() = default;
  explicit Button(QPushButton* button) : button_(button) {}

  // A disabled button takes no clicks and answers no key of its own.
  void setEnabled(bool enabled);
  bool isEnabled() const;

  QPushButton* widget() const { return button_; }
  explicit operator bool() const { return button_ != nullptr; }

 private:
  QPushButton* button_ = nullptr;
};

}  // namespace tambrel::platform
