/*
 * Runs a private X server as a child process and closes a program's window over a connection of
 * its own. start() must have returned true before closeWindowOf() is called, because the window
 * search uses the connection start() opens. closeWindowOf() repeats that search until a window
 * turns up, then sends it a close request; it does not wait for the window to go.
 */
#include "VirtualDisplay.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

Display* x(void* display) { return static_cast<Display*>(display); }

}  // namespace

// The connection closes while the server still runs, since Xlib ends the whole process when it
// finds its server gone. Waiting afterwards reaps the child before QProcess is destroyed.
VirtualDisplay::~VirtualDisplay() {
  if (display_) XCloseDisplay(x(display_));
  server_.terminate();
  server_.waitForFinished();
}

bool VirtualDisplay::start() {
  // Xvfb picks a free number and prints it.
  server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  if (!server_.waitForStarted()) return false;
  // Output can arrive in pieces, so reading waits for a whole line; a number cut short would name
  // another display.
  while (!server_.canReadLine()) {
    if (!server_.waitForReadyRead()) return false;
  }
  // A printed "3" and its line feed become ":3".
  name_ = ":" + server_.readLine().trimmed();
  display_ = XOpenDisplay(name_.constData());
  return display_ != nullptr;
}

// Looks only at direct children of the root window and returns the first viewable one whose
// _NET_WM_PID equals pid, or 0 when there is none.
unsigned long VirtualDisplay::shownWindowOf(qint64 pid) {
  Display* display = x(display_);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      // Xlib hands 32-bit property items back as longs, even where a long has 64 bits, hence the
      // cast.
      if (items == 1 &&
          *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
        found = children[i];
      }
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

bool VirtualDisplay::closeWindowOf(qint64 pid) {
  Window window = 0;
  // 3000 attempts with 10 ms between them give a program about 30 seconds to show its window.
  for (int attempt = 0; attempt < 3000 && !window; ++attempt) {
    window = shownWindowOf(pid);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!window) return false;
  Display* display = x(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request and nothing after it waits for a reply, so without the
  // flush it could stay in the buffer.
  XFlush(display);
  return true;
}
