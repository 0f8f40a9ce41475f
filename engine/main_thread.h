// Main-thread blocks: a synchronous hand-over of a piece of work from a worker thread to the
// program's main (UI) thread.
//
// RunInMainThreadBlock(work) runs `work` on the main thread and returns when it is done. On the
// main thread itself, or while no hand-over is installed (a program with one thread), the work
// runs at once, so blocks nest. An exception thrown by the work passes on to the caller.
#pragma once

#include <functional>

// What a front end plugs in: how to recognise its main thread and how to run work there while
// the calling thread waits.
class TMainThreadHandOver {
 public:
  virtual ~TMainThreadHandOver() = default;
  virtual bool IsMainThread() const = 0;
  // Called on a worker thread: runs `work` on the main thread and returns when it has finished.
  // `work` never throws.
  virtual void RunOnMainThreadAndWait(const std::function<void()>& work) = 0;
};

// Installs the hand-over (nullptr removes it); not while a worker is running.
void InstallMainThreadHandOver(TMainThreadHandOver* hand_over);

void RunInMainThreadBlock(const std::function<void()>& work);
