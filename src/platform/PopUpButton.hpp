#pragma once

#include <QString>
#include <optional>
#include <vector>

class QComboBox;

namespace tambrel::platform {

// One item of a menu: its title and its integer tag.
struct MenuItem {
  QString title;
  int tag = 0;

  void setTitle(const QString& value) { title = value; }
  void setTag(int value) { tag = value; }
};

// A menu built for a pop-up button, item by item, then installed whole.
class Menu {
 public:
  void addItem(MenuItem item) { items_.push_back(std::move(item)); }
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  const std::vector<MenuItem>& items() const { return items_; }

 private:
  std::vector<MenuItem> items_;
};

// An item as it stands in a pop-up button: where it is, and what it holds.
struct PopUpItem {
  int index = -1;
  QString title;
  int tag = 0;
};

// A pop-up button: the main selector or the panel selector. A non-owning handle.
class PopUpButton {
 public:
  PopUpButton() = default;
  explicit PopUpButton(QComboBox* box) : box_(box) {}

  // Replaces every item by the menu's and selects the first.
  void setMenu(const Menu& menu);
  // The selected item's tag, -1 when nothing is selected.
  int selectedTag() const;
  // The selected item, none when nothing is selected.
  std::optional<PopUpItem> selectedItem() const;
  // The selected item's position, -1 when nothing is selected.
  int indexOfSelectedItem() const;
  // The last item, none when there is no item.
  std::optional<PopUpItem> lastItem() const;
  void selectItem(const PopUpItem& item);
  // Selects the item at that position; -1 or a position past the end selects nothing.
  void selectItemAtIndex(int index);
  void setEnabled(bool enabled);
  bool isEnabled() const;
  int numberOfItems() const;
  // The item at that position, none past the end.
  std::optional<PopUpItem> itemAtIndex(int index) const;

  QComboBox* widget() const { return box_; }
  explicit operator bool() const { return box_ != nullptr; }

 private:
  QComboBox* box_ = nullptr;
};

}  // namespace tambrel::platform
