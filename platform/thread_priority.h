// The priority of the calling thread, for work that only informs and should not slow the work
// the user waits for (the counting walk beside a run, which gives the progress its totals).
#pragma once

namespace platform {

// Lowers the calling thread's priority below where it stands, for processor time and, where the
// system has it, disk access, so that the other threads go first when they compete; it still
// gets a small share, so that it never stalls for as long as they run. Only lowers (a program
// started at a low priority is never raised), and a thread cannot raise itself back. Where the
// system refuses, the thread simply keeps its priority.
void LowerThisThreadsPriority();

}  // namespace platform
