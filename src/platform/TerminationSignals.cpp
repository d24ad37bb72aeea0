#include "platform/TerminationSignals.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace tambrel::platform {
namespace {

int signalSockets[2] = {-1, -1};

std::function<void()>& currentHandler() {
  static std::function<void()> handler;
  return handler;
}

void onSignal(int) {
  const char byte = 1;
  // Nothing else is safe here; a full socket means one is pending anyway.
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

}  // namespace

void TerminationSignals::handleInEventLoop(std::function<void()> handler) {
  currentHandler() = std::move(handler);
  if (signalSockets[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
    return;  // the signals keep ending the process, as they would without this
  }
  auto* notifier =
      new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    if (currentHandler()) currentHandler()();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace tambrel::platform
