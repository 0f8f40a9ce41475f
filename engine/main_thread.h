// Main-thread blocks: a hand-over of a piece of work from a worker thread to the program's main
// (UI) thread.
//
// RunInMainThreadBlock(work) runs `work` on the main thread and returns when it is done. On the
// main thread itself, or while no hand-over is installed (a program with one thread), the work
// runs at once, so blocks nest. An exception thrown by the work passes on to the caller.
//
// QueueMainThreadBlock(work) is for work whose end the caller need not wait for (a log line, a
// status text): the hand-over may gather such blocks and run them in batches. Every block runs
// in the order handed over, queued or not, and a RunInMainThreadBlock returns only once every
// block handed over before it has run. An exception thrown by queued work passes on to the
// worker at its next hand-over (queued or not), or at the end of the call that queued it when
// the work has run by then. Without a hand-over, or on the main thread, it runs
// at once like RunInMainThreadBlock.
#pragma once

#include <functional>

// What a front end plugs in: how to recognise its main thread and how to run work there.
class TMainThreadHandOver {
 public:
  virtual ~TMainThreadHandOver() = default;
  virtual bool IsMainThread() const = 0;
  // Called on a worker thread: runs `work` on the main thread and returns when it has finished.
  // `work` never throws.
  virtual void RunOnMainThreadAndWait(const std::function<void()>& work) = 0;
  // Called on a worker thread: `work` runs on the main thread after everything handed over
  // before it; the caller may go on at once. `work` never throws. Unless a hand-over gathers
  // work, the caller waits as for RunOnMainThreadAndWait.
  virtual void QueueOnMainThread(std::function<void()> work) { RunOnMainThreadAndWait(work); }
};

// Installs the hand-over (nullptr removes it); not while a worker is running.
void InstallMainThreadHandOver(TMainThreadHandOver* hand_over);

void RunInMainThreadBlock(const std::function<void()>& work);
void QueueMainThreadBlock(std::function<void()> work);
