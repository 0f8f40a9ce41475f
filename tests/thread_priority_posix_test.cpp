// A lowered thread is lowered alone: the thread that started it (the run's) keeps its priority.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/thread_priority.h"

namespace {

struct TPriority {
  int nice = 0;
  long io = 0;  // class << 13 | level, as ioprio_get gives it
};

TPriority PriorityOf(pid_t thread) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  EXPECT_EQ(errno, 0);
  return {nice, syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS */, thread)};
}

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered) {
  const pid_t self = gettid();
  const TPriority before = PriorityOf(self);
  TPriority lowered;
  TPriority run_meanwhile;
  std::thread([&] {
    platform::LowerThisThreadsPriority();
    lowered = PriorityOf(gettid());
    run_meanwhile = PriorityOf(self);
  }).join();
  EXPECT_EQ(lowered.nice, std::min(before.nice + 10, 19)) << "ten steps below where it stood";
  if ((before.io >> 13) != 3) {  // not the idle class already, which it keeps
    EXPECT_EQ(lowered.io, (2L << 13) | 7) << "the best-effort class at its lowest level";
  }
  EXPECT_EQ(run_meanwhile.nice, before.nice);
  EXPECT_EQ(run_meanwhile.io, before.io);
  EXPECT_EQ(PriorityOf(self).nice, before.nice);
}

}  // namespace
