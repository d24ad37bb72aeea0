// How long a large source file takes to load into the editor and to save back,
// in each line-end style. Prints one line per case.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "app/TambrelCtrl.hpp"

// Drives the load and save through the controller, with its outlets set by hand to widgets that
// are never shown. The widgets are declared before the controller and so outlive it.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QWidget window;
  QPlainTextEdit editor;
  QLineEdit field;
  tambrel::TambrelCtrl ctrl;
  ctrl.init();
  ctrl.editText = tambrel::platform::TextView(&editor);
  ctrl.mainWin = tambrel::platform::Window(&window);
  ctrl.file = tambrel::platform::TextField(&field);
  QTemporaryDir dir;
  const QString song = dir.filePath(QStringLiteral("big.mml"));

  for (const char* lineEnd : {"\n", "\r\n"}) {
    QByteArray content;
    // 0x82 cannot start a UTF-8 character, so the content is not valid UTF-8 and the load and save
    // have to cope with another encoding.
    const QByteArray line = QByteArray("A t150 @1 o4 l8 cdefgab>c<bagfedc r4 ; \x82\xa0") + lineEnd;
    while (content.size() < 10 * 1024 * 1024) content += line;
    QFile file(song);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return 1;
    // Closing flushes QFile's buffer, so the load finds the whole content on disk.
    file.close();

    QElapsedTimer timer;
    timer.start();
    ctrl.dispFilename(song);
    // restart returns the load time and begins timing the save in one call.
    const qint64 loaded = timer.restart();
    const bool saved = ctrl.saveTextToFile();
    const qint64 written = timer.elapsed();
    file.open(QIODevice::ReadOnly);
    // A save that returned false is also printed as changed, whatever the file holds.
    std::printf("%s line ends, %lld bytes: load %lld ms, save %lld ms, %s\n",
                lineEnd[0] == '\r' ? "CRLF" : "LF", static_cast<long long>(content.size()),
                static_cast<long long>(loaded), static_cast<long long>(written),
                saved && file.readAll() == content ? "same bytes" : "BYTES CHANGED");
  }
  return 0;
}
