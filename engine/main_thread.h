// Main-thread blocks: a hand-over of a piece of work from a worker thread to the program's main
// (UI) thread.
//
// A TMainThread is the one place a program's blocks go through; the front end that has a main
// thread to serve makes it and hands it to what runs blocks (the decrypter, and through it the
// run). There is no global one: a program with one thread, or a test, makes its own without a
// hand-over, and every block then runs at once.
//
// RunBlock(work) runs `work` on the main thread and returns when it is done. On the main thread
// itself, or without a hand-over, the work runs at once, so blocks nest. An exception thrown by
// the work passes on to the caller.
//
// QueueBlock(work) is for work whose end the caller need not wait for (a log line, a status
// text): the hand-over may gather such blocks and run them in batches. Every block runs in the
// order handed over, queued or not, and a RunBlock returns only once every block handed over
// before it has run. An exception thrown by queued work passes on to the worker at its next
// hand-over (queued or not), or at the end of the call that queued it when the work has run by
// then. Without a hand-over, or on the main thread, it runs at once like RunBlock.
#pragma once

#include <exception>
#include <functional>
#include <mutex>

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

class TMainThread {
 public:
  // `hand_over` (nullptr: none, every block runs at once) must outlive this object, which must
  // outlive every block handed to it.
  explicit TMainThread(TMainThreadHandOver* hand_over = nullptr) : hand_over_(hand_over) {}
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  void RunBlock(const std::function<void()>& work);
  void QueueBlock(std::function<void()> work);

 private:
  void RethrowQueuedFailure();

  TMainThreadHandOver* const hand_over_;
  // The first failure of queued work not yet passed on; set on the main thread, taken by the
  // worker at its next hand-over.
  std::mutex failure_mutex_;
  std::exception_ptr queued_failure_;
};
