#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Ten nice steps below its own: about a tenth of the processor time of a thread beside it.
constexpr int kNiceSteps = 10;
constexpr int kLowestNice = 19;
// <linux/ioprio.h>'s values (the C library has no wrapper for ioprio_set): the best-effort class
// at its lowest level, served after the others but served. The idle class could wait for as long
// as the run reads.
constexpr int kIoprioWhoProcess = 1;  // with a thread id: that thread alone
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioLowestLevel = 7;
constexpr int kIoprioClassShift = 13;

}  // namespace

void LowerThisThreadsPriority() {
  // On Linux a nice value and an I/O priority belong to the thread whose id is given, not to
  // the whole process. Both are taken from where the thread stands, so that a program started
  // with a low priority is never raised.
  const pid_t self = gettid();
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
  if (errno == 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(self), std::min(nice + kNiceSteps, kLowestNice));
  const long io = syscall(SYS_ioprio_get, kIoprioWhoProcess, self);
  if (io >= 0 && (io >> kIoprioClassShift) != kIoprioClassIdle) {
    (void)syscall(SYS_ioprio_set, kIoprioWhoProcess, self, (kIoprioClassBestEffort << kIoprioClassShift) | kIoprioLowestLevel);
  }
}

}  // namespace platform
