#include "engine/main_thread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace {
std::atomic<TMainThreadHandOver*> g_hand_over{nullptr};

// The first failure of queued work not yet passed on; set on the main thread, taken by the
// worker at its next hand-over.
std::mutex g_failure_mutex;
std::exception_ptr g_queued_failure;

void RethrowQueuedFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(g_failure_mutex);
    failure = std::exchange(g_queued_failure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}
}  // namespace

void InstallMainThreadHandOver(TMainThreadHandOver* hand_over) { g_hand_over.store(hand_over); }

void RunInMainThreadBlock(const std::function<void()>& work) {
  TMainThreadHandOver* hand_over = g_hand_over.load();
  if (hand_over == nullptr || hand_over->IsMainThread()) {
    work();
    return;
  }
  RethrowQueuedFailure();
  std::exception_ptr failure;
  hand_over->RunOnMainThreadAndWait([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // Queued work that ran before this block may have failed too; it failed first.
  RethrowQueuedFailure();
  if (failure) std::rethrow_exception(failure);
}

void QueueMainThreadBlock(std::function<void()> work) {
  TMainThreadHandOver* hand_over = g_hand_over.load();
  if (hand_over == nullptr || hand_over->IsMainThread()) {
    work();
    return;
  }
  RethrowQueuedFailure();
  hand_over->QueueOnMainThread([work = std::move(work)] {
    try {
      work();
    } catch (...) {
      std::lock_guard lock(g_failure_mutex);
      if (!g_queued_failure) g_queued_failure = std::current_exception();
    }
  });
  // A hand-over that does not gather work has run it already.
  RethrowQueuedFailure();
}
