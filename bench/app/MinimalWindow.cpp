// The start-up floor: a minimal Qt Widgets program showing one window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Floor"));
  window.show();
  return QApplication::exec();
}
