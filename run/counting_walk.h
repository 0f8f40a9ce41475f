// The counting walk beside a run: the run's own walk (run/tree_walk.h) over the same object list,
// taking the same files by the same rules, on a thread of its own. For each file it takes it
// counts the file and the size its folder lists for it; it opens no file and reads no content,
// and nothing of the run waits for it, so it never changes what the run restores or in which
// order. Until it has ended, its figures are at least what the run will meet (less only when the
// tree changes meanwhile); once Done(), they are exact.
//
// It stops early when the run's abort request is set, or when it is destroyed; it then never
// reads as Done().
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "run/abort_request.h"

class TCountingWalk {
 public:
  // Starts walking `objects` at once. `run_abort` is the run's abort request.
  TCountingWalk(std::vector<std::string> objects, const TAbortRequest& run_abort);
  // Stops the walk and waits for its thread.
  ~TCountingWalk();
  // Waits for the walk to go through the whole list (or stop with the run's abort).
  void Finish();
  TCountingWalk(const TCountingWalk&) = delete;
  TCountingWalk& operator=(const TCountingWalk&) = delete;

  std::uint64_t Files() const { return files_.load(std::memory_order_relaxed); }
  std::uint64_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }
  // The walk went through the whole list: Files() and Bytes() are the totals.
  bool Done() const { return done_.load(std::memory_order_acquire); }

 private:
  class TCounter;
  void Walk(std::vector<std::string> objects);

  const TAbortRequest& run_abort_;
  TAbortRequest stop_;
  std::atomic<std::uint64_t> files_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;  // declared last: it starts once everything it uses exists
};
