// The peers' floor: the plainest Qt editor of a file. Reads the file named by
// its argument at once, decodes it as UTF-8 and shows it in one plain text
// view, with no highlighting, line numbers or anything else.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) return 2;
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QPlainTextEdit editor;
  editor.setPlainText(QString::fromUtf8(file.readAll()));
  editor.setWindowTitle(file.fileName());
  editor.resize(800, 600);
  editor.show();
  return QApplication::exec();
}
