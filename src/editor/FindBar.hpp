#pragma once

#include "platform/TextView.hpp"

class QWidget;

namespace tambrel::editor {

// The bar under the editor where a person types what to find and what to
// put in its place. It asks nothing modally: its fields are plain controls,
// Return finds the next match, Shift+Return the previous one, Escape hides
// it and gives the keyboard back to the editor. A search goes on from the
// other end of the text when it reaches one end. A non-owning handle.
class FindBar {
 public:
  FindBar() = default;
  // Makes the bar of editor, hidden, in the editor's window.
  static FindBar attach(platform::TextView editor);

  // Shows the bar with the keyboard in its find field, which holds the
  // editor's selection when that is one line.
  void showFind();
  // As showFind, with the replace field shown as well.
  void showReplace();
  // Selects the next or the previous match of the find field's text; the
  // bar need not be shown.
  void findNext();
  void findPrevious();

  QWidget* widget() const { return bar_; }
  explicit operator bool() const { return bar_ != nullptr; }

 private:
  explicit FindBar(QWidget* bar) : bar_(bar) {}
  QWidget* bar_ = nullptr;
};

}  // namespace tambrel::editor
