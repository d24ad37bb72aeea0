/*
 * Works a combo box through item positions, with each item's tag kept as its user data. Reads of
 * an item go through itemAtIndex, which checks the range. The methods use the box without a null
 * check, so a default-made handle must be tested with operator bool first.
 */
#include "platform/PopUpButton.hpp"

#include <QComboBox>
#include <QSignalBlocker>

namespace tambrel::platform {

void PopUpButton::setMenu(const Menu& menu) {
  // Installing a menu is the program's change, not the user's pick: no action is sent.
  const QSignalBlocker quiet(box_);
  box_->clear();
  for (const MenuItem& item : menu.items()) box_->addItem(item.title, item.tag);
  box_->setCurrentIndex(box_->count() > 0 ? 0 : -1);
}

// An item may itself carry the tag -1; selectedItem tells that apart from no selection.
int PopUpButton::selectedTag() const {
  const std::optional<PopUpItem> item = selectedItem();
  return item ? item->tag : -1;
}

std::optional<PopUpItem> PopUpButton::selectedItem() const {
  return itemAtIndex(box_->currentIndex());
}

int PopUpButton::indexOfSelectedItem() const {
  return box_->currentIndex() < box_->count() ? box_->currentIndex() : -1;
}

// With no items the position is -1, which itemAtIndex answers with none.
std::optional<PopUpItem> PopUpButton::lastItem() const { return itemAtIndex(box_->count() - 1); }

// Only the index counts: an item kept from before a setMenu selects whatever now stands at that
// position.
void PopUpButton::selectItem(const PopUpItem& item) { selectItemAtIndex(item.index); }

void PopUpButton::selectItemAtIndex(int index) {
  const QSignalBlocker quiet(box_);
  box_->setCurrentIndex(index >= 0 && index < box_->count() ? index : -1);
}

void PopUpButton::setEnabled(bool enabled) { box_->setEnabled(enabled); }

bool PopUpButton::isEnabled() const { return box_->isEnabled(); }

int PopUpButton::numberOfItems() const { return box_->count(); }

std::optional<PopUpItem> PopUpButton::itemAtIndex(int index) const {
  if (index < 0 || index >= box_->count()) return std::nullopt;
  return PopUpItem{index, box_->itemText(index), box_->itemData(index).toInt()};
}

}  // namespace tambrel::platform
