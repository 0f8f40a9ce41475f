// The user's request to stop a run: set by the front end, read by the walk at its abort points.
#pragma once

#include <atomic>

class TAbortRequest {
 public:
  void Clear() { requested_.store(false, std::memory_order_relaxed); }
  void Set() { requested_.store(true, std::memory_order_relaxed); }
  bool IsSet() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};
