#include "engine/main_thread.h"

#include <utility>

void TMainThread::RethrowQueuedFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(failure_mutex_);
    failure = std::exchange(queued_failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void TMainThread::RunBlock(const std::function<void()>& work) {
  if (hand_over_ == nullptr || hand_over_->IsMainThread()) {
    work();
    return;
  }
  RethrowQueuedFailure();
  std::exception_ptr failure;
  hand_over_->RunOnMainThreadAndWait([&] {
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

void TMainThread::QueueBlock(std::function<void()> work) {
  if (hand_over_ == nullptr || hand_over_->IsMainThread()) {
    work();
    return;
  }
  RethrowQueuedFailure();
  hand_over_->QueueOnMainThread([this, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      std::lock_guard lock(failure_mutex_);
      if (!queued_failure_) queued_failure_ = std::current_exception();
    }
  });
  // A hand-over that does not gather work has run it already.
  RethrowQueuedFailure();
}
