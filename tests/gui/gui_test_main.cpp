// GoogleTest entry for the window tests: one application object for the whole process, on the
// offscreen platform unless the environment chose another.
#include <gtest/gtest.h>

#include "ui/decrypter_application.h"
#include <clocale>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TDecrypterApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
