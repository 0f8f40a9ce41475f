#include <windows.h>

#include "platform/thread_priority.h"

namespace platform {

// Two steps below normal. Background mode would also put its disk access at the lowest priority,
// which may wait for as long as the other threads read.
void LowerThisThreadsPriority() { (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

}  // namespace platform
