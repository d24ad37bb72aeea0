#include "editor/WindowTitle.hpp"

#include <QLineEdit>
#include <QWidget>

namespace tambrel::editor {

QString mainWindowTitle(const QString& fileName) {
  const QString application = QStringLiteral("Tambrel");
  if (fileName.isEmpty()) return application + QStringLiteral("[*]");
  return fileName + QStringLiteral("[*] — ") + application;
}

void titleAfterFileName(platform::Window window, platform::TextField field) {
  QWidget* widget = window.widget();
  QLineEdit* edit = field.widget();
  widget->setWindowTitle(mainWindowTitle(edit->text()));
  QObject::connect(edit, &QLineEdit::textChanged, widget, [widget](const QString& name) {
    widget->setWindowTitle(mainWindowTitle(name));
  });
}

}  // namespace tambrel::editor
