// The program's own start-up, exactly as its main runs it, timed to the first
// idle event loop by FirstIdleSignal.cpp.
#include "app/InterfaceDescription.hpp"
#include "platform/Application.hpp"

int main(int argc, char** argv) {
  return tambrel::platform::NSApplicationMain(argc, argv, tambrel::loadMainInterface);
}
