#include "platform/Application.hpp"

int main(int argc, char** argv) { return tambrel::platform::NSApplicationMain(argc, argv); }
