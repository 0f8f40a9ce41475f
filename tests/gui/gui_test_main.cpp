// GoogleTest entry for the window tests: one application object for the whole process, on the
// offscreen platform unless the environment chose another.
#include <gtest/gtest.h>

#include "ui/decrypter_application.h"
#include <clocale>

// Read by ThreadSanitizer at start-up (ignored by other builds). Qt's own image work runs on
// its internal thread pool while widgets paint; Qt is not built with the sanitizer, so the
// hand-over of those tasks inside Qt is invisible to it and shows up as races on the tasks'
// memory. The run's worker thread and the main-thread hand-over are not covered by these.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Gui.so.6\n"
         "race:QRunnable::create\n"
         "race:QThreadPoolPrivate::enqueueTask\n"
         "race:QWaitCondition::~QWaitCondition\n";
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TDecrypterApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
