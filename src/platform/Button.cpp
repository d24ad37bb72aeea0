#include "platform/Button.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace tambrel::platform {
namespace {

constexpr const char* kShiftProperty = "tambrelClickedWithShift";

// Remembers, on the button, whether the mouse press that starts each of its
// clicks had Shift held; keys that click a button hold no Shift of a click.
class ClickModifiers : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      watched->setProperty(kShiftProperty, press->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->type() == QEvent::KeyPress) {
      watched->setProperty(kShiftProperty, false);
    }
    return false;
  }
};

}  // namespace

void Button::setEnabled(bool enabled) { button_->setEnabled(enabled); }

bool Button::isEnabled() const { return button_->isEnabled(); }

void Button::setState(bool on) { button_->setChecked(on); }

bool Button::state() const { return button_->isChecked(); }

void Button::setTitle(const QString& title) { button_->setText(title); }

QString Button::title() const { return button_->text(); }

bool Button::clickedWithShift() const { return button_->property(kShiftProperty).toBool(); }

void Button::watchClicks(QPushButton* button) {
  if (button->findChild<ClickModifiers*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  button->installEventFilter(new ClickModifiers(button));
}

}  // namespace tambrel::platform
