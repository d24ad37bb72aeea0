#pragma once

#include "platform/TextView.hpp"

class QWidget;

namespace tambrel::editor {

// The bar under the editor that takes a line number: Return puts the
// cursor at the start of that line (the last line for a larger number) and
// gives the keyboard back to the editor; Escape only hides the bar. A
// non-owning handle.
class GoToLineBar {
 public:
  GoToLineBar() = default;
  static GoToLineBar attach(platform::TextView editor);

  // Shows the bar with the keyboard in its field, holding the cursor's line.
  void show();

  QWidget* widget() const { return bar_; }
  explicit operator bool() const { return bar_ != nullptr; }

 private:
  explicit GoToLineBar(QWidget* bar) : bar_(bar) {}
  QWidget* bar_ = nullptr;
};

}  // namespace tambrel::editor
