#include <gtest/gtest.h>

#include <QCoreApplication>

// The player's signals arrive through the event loop of the thread that
// made it, as in the program.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
