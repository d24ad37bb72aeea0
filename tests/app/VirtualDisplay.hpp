#pragma once

#include <QByteArray>
#include <QProcess>

// An X display of its own for a test (Xvfb), through which the test acts as
// the window manager would.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server on a free display number; false when it does not start.
  bool start();
  // The value for DISPLAY, such as ":3".
  QByteArray name() const { return name_; }
  // Waits until the program with this process id shows a window, then asks
  // that window to close as a window manager does when its close button is
  // clicked. False when no window showed.
  bool closeWindowOf(qint64 pid);

 private:
  unsigned long shownWindowOf(qint64 pid);

  QProcess server_;
  QByteArray name_;
  void* display_ = nullptr;
};
