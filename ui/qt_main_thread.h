// Main-thread blocks for a Qt program: work handed over from a worker runs on the thread of
// this object (the GUI thread), every block in the order handed over; an exception stays with
// the caller's wrapper (engine/main_thread.h), so the work handed over never throws here.
//
// Queued blocks (log lines, status texts) are gathered and run in batches, at most one batch
// every 20 ms: a run that logs tens of thousands of lines costs the GUI thread a few dozen trips
// through its event loop and the worker no wait at all. A worker that finds `limit` blocks
// still waiting waits itself until the GUI thread has taken one, so the window never falls far
// behind and memory stays bounded. A block the worker waits for is served at once, after
// everything queued before it. Between batches the GUI thread handles its events as usual.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/main_thread.h"

class TQtMainThreadHandOver final : public QObject, public TMainThreadHandOver {
 public:
  static constexpr std::size_t kDefaultLimit = 4096;
  static constexpr std::chrono::milliseconds kBatchInterval{20};

  // Create on the GUI thread. `limit`: how many queued blocks may wait before the worker does
  // (at least 1).
  explicit TQtMainThreadHandOver(std::size_t limit = kDefaultLimit);
  bool IsMainThread() const override;
  void RunOnMainThreadAndWait(const std::function<void()>& work) override;
  void QueueOnMainThread(std::function<void()> work) override;
  // On the GUI thread: runs every block waiting now, unless called from inside a block.
  void Flush();

 protected:
  bool event(QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;
  // With mutex_ held: appends a block and makes sure the GUI thread will come for it.
  void Append(std::unique_lock<std::mutex>& lock, std::function<void()> work, bool waited_for);
  void PostServeRequest();
  // On the GUI thread: runs the blocks waiting when it starts, then plans the next batch.
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;  // a block taken or a waited-for block done
  std::deque<std::function<void()>> queue_;
  const std::size_t limit_;
  std::size_t waitedFor_ = 0;  // blocks in queue_ whose worker waits for them
  bool servePlanned_ = false;  // a serve request is posted or the batch timer runs
  bool urgentPosted_ = false;  // a serve request for a waited-for block is posted
  int serving_ = 0;            // depth of Serve on the GUI thread
  Clock::time_point lastServe_{};
  QTimer batchTimer_;
  std::atomic<std::uint64_t> posts_{0};
};
