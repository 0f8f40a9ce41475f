// A main-thread hand-over for tests: work handed over by other threads waits in a queue until
// the main thread serves it, as a window's event loop would. The thread that makes it is its
// main thread; a TMainThread made over it hands work to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "engine/main_thread.h"

class QueuedHandOver final : public TMainThreadHandOver {
 public:
  QueuedHandOver() : main_(std::this_thread::get_id()) {}
  QueuedHandOver(const QueuedHandOver&) = delete;
  QueuedHandOver& operator=(const QueuedHandOver&) = delete;

  bool IsMainThread() const override { return std::this_thread::get_id() == main_; }

  void RunOnMainThreadAndWait(const std::function<void()>& work) override {
    std::promise<void> done;
    auto finished = done.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back([&] {
        work();
        done.set_value();
      });
    }
    ready_.notify_all();
    finished.wait();
  }

  // On the main thread: runs handed-over work until `finished` says so.
  void ServeUntil(const std::function<bool()>& finished) {
    while (!finished()) {
      std::unique_lock lock(mutex_);
      ready_.wait_for(lock, std::chrono::milliseconds(10), [&] { return !queue_.empty(); });
      while (!queue_.empty()) {
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        lock.lock();
      }
    }
  }

 private:
  std::thread::id main_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};
