#include "run/file_pool.h"

#include <algorithm>
#include <utility>

namespace {

std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

struct TFilePool::Slot {
  Job job;
  std::vector<std::string> folded_names;
  std::uint64_t sequence = 0;
  State state = State::Waiting;
  TFileScope scope;
  TFileResult result;
  std::condition_variable verdict_turn;  // every job before this one has its verdict
};

std::size_t DefaultJobs() {
  // Enough to keep a disk's queue or a share's round trips busy, few enough that the open files
  // stay far below any handle limit; measured in bench/ (latency_fs.c).
  constexpr std::size_t kJobs = 8;
  return kJobs;
}

TFilePool::TFilePool(std::size_t workers, const TAbortRequest& abort)
    : abort_(abort), capacity_(std::max<std::size_t>(workers, 1) * 2) {
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) workers_.emplace_back([this] { Work(); });
}

TFilePool::~TFilePool() {
  Drain();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TFilePool::Submit(Job job) {
  auto slot = std::make_unique<Slot>();
  slot->folded_names.reserve(job.names.size());
  for (const std::string& name : job.names) slot->folded_names.push_back(Folded(name));
  slot->job = std::move(job);
  std::unique_lock lock(mutex_);
  for (;;) {
    ReleaseReady(lock);
    if (end_ - front_ < capacity_) break;
    job_ended_.wait(lock);
  }
  slot->sequence = end_++;
  slots_.push_back(std::move(slot));
  work_ready_.notify_one();
}

void TFilePool::Drain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ReleaseReady(lock);
    if (slots_.empty()) return;
    job_ended_.wait(lock);
  }
}

// Hands the finished jobs at the front to their release, in order, with the lock let go meanwhile
// (a release runs main-thread blocks; workers go on).
void TFilePool::ReleaseReady(std::unique_lock<std::mutex>& lock) {
  while (!slots_.empty() && (slots_.front()->state == State::Done || slots_.front()->state == State::Dropped)) {
    std::unique_ptr<Slot> slot = std::move(slots_.front());
    slots_.pop_front();
    ++front_;
    if (slot->state == State::Dropped || !slot->job.release) continue;
    lock.unlock();
    try {
      slot->job.release(slot->scope.lines, slot->result);
    } catch (...) {
      // As with one worker, a failing log function ends nothing more than its own lines.
    }
    lock.lock();
  }
}

void TFilePool::MarkVerdict(std::uint64_t sequence) {
  if (sequence < verdict_low_) return;
  verdicts_ahead_.insert(sequence);
  const std::uint64_t low_before = verdict_low_;
  while (!verdicts_ahead_.empty() && *verdicts_ahead_.begin() == verdict_low_) {
    verdicts_ahead_.erase(verdicts_ahead_.begin());
    ++verdict_low_;
  }
  // Only the job whose turn came can go on; a job that waits is running, so still unreleased.
  if (verdict_low_ != low_before && verdict_low_ >= front_ && verdict_low_ - front_ < slots_.size()) {
    slots_[static_cast<std::size_t>(verdict_low_ - front_)]->verdict_turn.notify_one();
  }
}

bool TFilePool::Conflicts(const Slot& slot) const {
  return std::any_of(slot.folded_names.begin(), slot.folded_names.end(),
                     [&](const std::string& name) { return busy_names_.count(name) != 0; });
}

void TFilePool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || next_start_ < end_; });
    if (next_start_ == end_) return;  // stopping, nothing left
    Slot& slot = *slots_[static_cast<std::size_t>(next_start_ - front_)];
    ++next_start_;
    if (abort_.IsSet()) {
      slot.state = State::Dropped;
      MarkVerdict(slot.sequence);
      if (slot.sequence == front_) job_ended_.notify_one();
      continue;
    }
    // Only jobs begun before this one hold names, and none of them waits for a later job.
    names_freed_.wait(lock, [&] { return !Conflicts(slot); });
    for (const std::string& name : slot.folded_names) busy_names_.insert(name);
    slot.state = State::Running;
    const std::uint64_t sequence = slot.sequence;
    slot.scope.wait_for_earlier_verdicts = [this, sequence, &slot] {
      std::unique_lock gate(mutex_);
      slot.verdict_turn.wait(gate, [&] { return verdict_low_ >= sequence; });
    };
    slot.scope.verdict_reached = [this, sequence] {
      const std::lock_guard gate(mutex_);
      MarkVerdict(sequence);
    };
    lock.unlock();
    TFileResult result;
    {
      const TFileScope::Enter enter(slot.scope);
      try {
        result = slot.job.work();
      } catch (...) {
        // ProcessFile throws nothing; a handler that does ends only its own file.
      }
    }
    lock.lock();
    slot.result = std::move(result);
    slot.state = State::Done;
    for (const std::string& name : slot.folded_names) busy_names_.erase(busy_names_.find(name));
    MarkVerdict(sequence);
    // The walking thread can release only from the front; later jobs wait there for it.
    if (sequence == front_) job_ended_.notify_one();
    names_freed_.notify_all();
  }
}
