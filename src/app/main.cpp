#include "app/InterfaceDescription.hpp"
#include "platform/Application.hpp"

int main(int argc, char** argv) {
  return tambrel::platform::NSApplicationMain(argc, argv, tambrel::loadMainInterface);
}
