// The start-up floor: a minimal Qt Widgets program showing one window. With
// --text-view the window is a plain text view holding one line, which shows
// what drawing the first text costs on top (the font database, mostly).
#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool textView = argc > 1 && std::strcmp(argv[1], "--text-view") == 0;
  std::unique_ptr<QWidget> window;
  if (textView) {
    window = std::make_unique<QPlainTextEdit>(QStringLiteral("Floor"));
  } else {
    window = std::make_unique<QWidget>();
  }
  window->setWindowTitle(QStringLiteral("Floor"));
  window->show();
  return QApplication::exec();
}
