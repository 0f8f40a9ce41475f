#include "ui/qt_main_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {
const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

TQtMainThreadHandOver::TQtMainThreadHandOver(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {
  batchTimer_.setSingleShot(true);
  batchTimer_.setTimerType(Qt::PreciseTimer);
  connect(&batchTimer_, &QTimer::timeout, this, &TQtMainThreadHandOver::Serve);
}

bool TQtMainThreadHandOver::IsMainThread() const { return QThread::currentThread() == thread(); }

void TQtMainThreadHandOver::QueueOnMainThread(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < limit_; });
  Append(lock, std::move(work), /*waited_for=*/false);
}

void TQtMainThreadHandOver::RunOnMainThreadAndWait(const std::function<void()>& work) {
  bool done = false;
  std::unique_lock lock(mutex_);
  Append(
      lock,
      [this, &work, &done] {
        work();
        std::lock_guard finished(mutex_);
        --waitedFor_;
        done = true;
        changed_.notify_all();
      },
      /*waited_for=*/true);
  changed_.wait(lock, [&done] { return done; });
}

void TQtMainThreadHandOver::Append(std::unique_lock<std::mutex>& lock, std::function<void()> work, bool waited_for) {
  queue_.push_back(std::move(work));
  bool post = false;
  if (waited_for) {
    ++waitedFor_;
    // Past a batch timer that may be running.
    post = !urgentPosted_;
    urgentPosted_ = true;
  }
  if (!servePlanned_) {
    servePlanned_ = true;
    post = true;
  }
  lock.unlock();
  if (post) PostServeRequest();
  lock.lock();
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
  std::unique_lock lock(mutex_);
  // Inside a block (one that handles events) the outer Serve goes on with the queue.
  if (serving_ > 0) return true;
  const Clock::time_point due = lastServe_ + kBatchInterval;
  const Clock::time_point now = Clock::now();
  if (waitedFor_ > 0 || now >= due) {
    lock.unlock();
    batchTimer_.stop();
    Serve();
  } else if (!batchTimer_.isActive()) {
    lock.unlock();
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    batchTimer_.start(static_cast<int>(wait.count()));
  }
  return true;
}

void TQtMainThreadHandOver::Flush() {
  {
    std::lock_guard lock(mutex_);
    if (serving_ > 0) return;
  }
  batchTimer_.stop();
  Serve();
}

void TQtMainThreadHandOver::Serve() {
  std::unique_lock lock(mutex_);
  if (serving_ > 0) return;
  ++serving_;
  // Only what has gathered so far: blocks that come in meanwhile wait for the next batch, so a
  // worker that never pauses cannot keep the GUI thread from its own events.
  for (std::size_t count = queue_.size(); count > 0 && !queue_.empty(); --count) {
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();  // room for a worker that waits to queue
    lock.unlock();
    work();
    lock.lock();
  }
  --serving_;
  lastServe_ = Clock::now();
  urgentPosted_ = false;
  servePlanned_ = !queue_.empty();
  const bool again = servePlanned_;
  const bool urgent = waitedFor_ > 0;
  if (again && urgent) urgentPosted_ = true;
  lock.unlock();
  if (!again) return;
  if (urgent) {
    PostServeRequest();
  } else {
    batchTimer_.start(static_cast<int>(kBatchInterval.count()));
  }
}
