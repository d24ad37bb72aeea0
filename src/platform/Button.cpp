#include "platform/Button.hpp"

#include <QPushButton>

namespace tambrel::platform {

void Button::setEnabled(bool enabled) { button_->setEnabled(enabled); }

bool Button::isEnabled() const { return button_->isEnabled(); }

}  // namespace tambrel::platform
