#pragma once

#include <QMainWindow>
#include <QWidget>
#include <memory>

namespace tambrel::platform {

// The builder of a window of class Window laid out by the uic-compiled form
// Form: the application's forms are compiled at build time, and only this
// layer makes widgets of them.
template <typename Form, typename Window>
std::unique_ptr<QWidget> windowFromForm() {
  auto window = std::make_unique<Window>();
  Form().setupUi(window.get());
  return window;
}

}  // namespace tambrel::platform
