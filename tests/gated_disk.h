// A slow disk for the progress tests: the real disk, but each write after the first `free`
// waits until the test opens the gate, so a file stands half written for as long as a test
// looks at it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/disk.h"

namespace testing_support {

class GatedDisk : public platform::Disk {
 public:
  explicit GatedDisk(int free) : free_(free) {}

  bool Write(platform::File& file, const void* buffer, std::size_t size) override {
    {
      std::unique_lock lock(mutex_);
      if (writes_++ >= free_) {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
      }
    }
    return Disk::Write(file, buffer, size);
  }

  bool HasWaitingWrite() {
    const std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }
  // Returns once a write waits at the gate.
  void AwaitWaitingWrite() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ > 0; });
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  const int free_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int writes_ = 0;
  int waiting_ = 0;
  bool open_ = false;
};

}  // namespace testing_support
