#pragma once

#include <QString>

class QPushButton;

namespace tambrel::platform {

// A push button, or a toggle (a button that stays in when clicked). A
// non-owning handle.
class Button {
 public:
  Button() = default;
  explicit Button(QPushButton* button) : button_(button) {}

  // A disabled button takes no clicks and answers no key of its own.
  void setEnabled(bool enabled);
  bool isEnabled() const;

  // A toggle's state: whether it is in.
  void setState(bool on);
  bool state() const;
  void setTitle(const QString& title);
  QString title() const;
  // Whether the click that sent the button's action was made with Shift
  // held: a click's second meaning, as on every desktop.
  bool clickedWithShift() const;

  // Makes the button remember how it is clicked, for clickedWithShift: done
  // for every button the interface hands out, before its first click.
  static void watchClicks(QPushButton* button);

  QPushButton* widget() const { return button_; }
  explicit operator bool() const { return button_ != nullptr; }

 private:
  QPushButton* button_ = nullptr;
};

}  // namespace tambrel::platform
