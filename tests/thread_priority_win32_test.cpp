// A lowered thread is lowered alone: the thread that started it (the run's) keeps its priority.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/thread_priority.h"

namespace {

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered) {
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  const int before = GetThreadPriority(self);
  int lowered = 0;
  int run_meanwhile = 0;
  std::thread([&] {
    platform::LowerThisThreadsPriority();
    lowered = GetThreadPriority(GetCurrentThread());
    run_meanwhile = GetThreadPriority(self);
  }).join();
  CloseHandle(self);
  EXPECT_EQ(lowered, THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(run_meanwhile, before);
}

}  // namespace
