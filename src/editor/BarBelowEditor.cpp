/*
 * Climbs from the editor through its parents to the first top-to-bottom layout that directly holds
 * the widget reached, and inserts the bar after that widget.
 */
#include "editor/BarBelowEditor.hpp"

#include <QBoxLayout>
#include <QPlainTextEdit>

namespace tambrel::editor {

void placeBarBelowEditor(QPlainTextEdit* editor, QWidget* bar) {
  bar->hide();
  for (QWidget* holder = editor; holder->parentWidget() != nullptr;
       holder = holder->parentWidget()) {
    auto* column = qobject_cast<QBoxLayout*>(holder->parentWidget()->layout());
    // A side-by-side layout is passed over, so the bar lands below the whole frame.
    if (column == nullptr || column->direction() != QBoxLayout::TopToBottom) continue;
    const int index = column->indexOf(holder);
    if (index < 0) continue;
    bar->setParent(holder->parentWidget());
    column->insertWidget(index + 1, bar);
    return;
  }
}

}  // namespace tambrel::editor
