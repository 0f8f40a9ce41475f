// Main-thread blocks for a Qt program: work handed over from a worker runs on the thread of
// this object (the GUI thread) while the worker waits; an exception stays with the caller's
// wrapper (RunInMainThreadBlock), so the work handed over never throws here.
//
// The first block of a burst reaches the GUI thread as a posted event; the GUI thread then
// serves the blocks that follow directly, lingering briefly (spinning) for each next one, and
// goes back to its event loop when the worker is busy elsewhere or after a slice of 10 ms. The
// worker likewise spins briefly before it sleeps on its block. So a run that logs tens of
// thousands of lines pays neither an event-loop trip nor two thread wake-ups per line, and the
// window still handles its events at least every 10 ms.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/main_thread.h"

class TQtMainThreadHandOver final : public QObject, public TMainThreadHandOver {
 public:
  // Create on the GUI thread.
  TQtMainThreadHandOver();
  bool IsMainThread() const override;
  void RunOnMainThreadAndWait(const std::function<void()>& work) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void Serve();
  void PostServeRequest();

  std::mutex mutex_;
  std::condition_variable finished_;  // a worker sleeps here once it has spun long enough
  const std::function<void()>* pending_ = nullptr;
  std::atomic<bool> hasPending_{false};  // pending_ != nullptr, readable without the lock
  std::uint64_t submitted_ = 0;
  std::atomic<std::uint64_t> completed_{0};
  std::atomic<std::uint64_t> posts_{0};
  int serving_ = 0;  // depth of Serve on the GUI thread (work may process events and nest)
};
