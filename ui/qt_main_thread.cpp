#include "ui/qt_main_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// How long the GUI thread waits for the worker's next block before it returns to its events.
constexpr std::chrono::microseconds kLinger{300};
// How long a worker spins for its block to be done before it sleeps.
constexpr std::chrono::microseconds kWorkerSpin{100};
// The longest stretch of serving blocks without handling the window's own events.
constexpr std::chrono::milliseconds kSlice{10};

template <typename Done>
bool SpinUntil(Clock::time_point deadline, Done&& done) {
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
}  // namespace

TQtMainThreadHandOver::TQtMainThreadHandOver() = default;

bool TQtMainThreadHandOver::IsMainThread() const { return QThread::currentThread() == thread(); }

void TQtMainThreadHandOver::RunOnMainThreadAndWait(const std::function<void()>& work) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return pending_ == nullptr; });
  pending_ = &work;
  hasPending_.store(true, std::memory_order_release);
  const std::uint64_t ticket = ++submitted_;
  const bool post = serving_ == 0;
  lock.unlock();
  if (post) PostServeRequest();

  const auto done = [this, ticket] { return completed_.load(std::memory_order_acquire) >= ticket; };
  if (SpinUntil(Clock::now() + kWorkerSpin, done)) return;
  lock.lock();
  finished_.wait(lock, done);
}

void TQtMainThreadHandOver::PostServeRequest() {
  auto* request = new QEvent(kServeEvent);
  // Publishes the request's memory to the GUI thread in a way the thread sanitizer can see;
  // the toolkit's own queue locking is invisible to it.
  posts_.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(this, request);
}

bool TQtMainThreadHandOver::event(QEvent* event) {
  posts_.load(std::memory_order_acquire);
  if (event->type() != kServeEvent) return QObject::event(event);
  Serve();
  return true;
}

void TQtMainThreadHandOver::Serve() {
  const Clock::time_point sliceEnd = Clock::now() + kSlice;
  std::unique_lock lock(mutex_);
  ++serving_;
  for (;;) {
    if (pending_ == nullptr) {
      lock.unlock();
      const bool more = SpinUntil(std::min(Clock::now() + kLinger, sliceEnd),
                                  [this] { return hasPending_.load(std::memory_order_acquire); });
      lock.lock();
      if (!more && pending_ == nullptr) break;
      if (pending_ == nullptr) continue;
    }
    const std::function<void()>* work = pending_;
    pending_ = nullptr;
    hasPending_.store(false, std::memory_order_relaxed);
    lock.unlock();
    (*work)();
    lock.lock();
    completed_.fetch_add(1, std::memory_order_release);
    finished_.notify_all();
    if (Clock::now() >= sliceEnd) break;
  }
  --serving_;
  // A block handed over after the last look is served from the event loop.
  const bool again = pending_ != nullptr && serving_ == 0;
  lock.unlock();
  if (again) PostServeRequest();
}
