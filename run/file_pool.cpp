#include "run/file_pool.h"

#include <algorithm>
#include <string_view>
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
  std::uint64_t group_id = 0;  // the same for every unreleased job of the group
  State state = State::Waiting;
  std::vector<std::string> lines;  // what its work logged, kept for its release
  TFileResult result;
};

// The ordering gate of a job in work: the verdicts of the jobs before it, and the handles the
// jobs beside it hold.
class TFilePool::TSlotOrder final : public TFileOrder {
 public:
  TSlotOrder(TFilePool& pool, std::uint64_t sequence) : pool_(pool), sequence_(sequence) {}
  void WaitForEarlierVerdicts() override {
    std::unique_lock gate(pool_.mutex_);
    pool_.verdicts_.wait(gate, [&] { return pool_.verdict_low_ >= sequence_; });
  }
  void VerdictReached() override {
    const std::lock_guard gate(pool_.mutex_);
    pool_.MarkVerdict(sequence_);
  }
  bool WaitForHandle() override {
    std::unique_lock gate(pool_.mutex_);
    return pool_.WaitForHandleLocked(gate, /*in_job=*/true);
  }

 private:
  TFilePool& pool_;
  const std::uint64_t sequence_;
};

// One group as a look for work (Pick) met it.
struct TFilePool::TGroupLook {
  std::uint64_t id;
  std::uint64_t oldest;  // the oldest job in work, or the first not begun
  bool waiting_seen;     // its first job not begun was looked at
};

std::size_t DefaultJobsFor(platform::VolumeKind kind) {
  switch (kind) {
    case platform::VolumeKind::Network:
    case platform::VolumeKind::Unknown:
      // Every step waits for a round trip (an unlisted FUSE file system's daemon is one too):
      // over a 1 ms link 16 restored about 1.5 times as many files a second as 8, 32 little more.
      return 16;
    case platform::VolumeKind::LocalDisk:
    case platform::VolumeKind::InMemory:
      // Small files on a local disk: 4 was fastest, 2 and 8 slower (the work is short and the
      // workers meet in the file system). The disk's own word that it seeks is not asked: a
      // virtual machine's disk says so whatever stands behind it.
      return 4;
    default:
      // Sticks, cards, discs and images: slow at scattered work, and rarely large trees.
      return 2;
  }
}

// Deep enough that the walk runs several folders ahead of the oldest file still in work (a
// folder's new names wait for each other in the file system), shallow enough that the folders it
// keeps open and the lines it keeps stay few.
constexpr std::size_t kJobsPerWorker = 64;
constexpr std::size_t kGroupsPerWorker = 4;

TFilePool::TFilePool(std::size_t workers, const TAbortRequest& abort, std::size_t folders)
    : abort_(abort),
      workers_count_(std::max<std::size_t>(workers, 1)),
      capacity_(workers_count_ * kJobsPerWorker),
      group_capacity_(std::clamp<std::size_t>(folders, 1, workers_count_ * kGroupsPerWorker)) {
  for (std::size_t i = 0; i < workers_count_; ++i) workers_.emplace_back([this] { Work(); });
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
    const bool new_group = unreleased_in_group_.find(slot->job.group) == unreleased_in_group_.end();
    if (end_ - front_ < capacity_ && (!new_group || unreleased_in_group_.size() < group_capacity_)) break;
    job_ended_.wait(lock);
  }
  slot->sequence = end_++;
  TGroup& group = unreleased_in_group_[slot->job.group];
  if (group.jobs++ == 0) group.id = next_group_id_++;
  slot->group_id = group.id;
  for (const std::string& name : slot->folded_names) waiting_names_.insert(name);
  ++waiting_;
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

bool TFilePool::HasUnreleased() {
  const std::lock_guard lock(mutex_);
  return !slots_.empty();
}

// Hands the finished jobs at the front to their release, in order, with the lock let go meanwhile
// (a release runs main-thread blocks; workers go on).
void TFilePool::ReleaseReady(std::unique_lock<std::mutex>& lock) {
  while (!slots_.empty() && (slots_.front()->state == State::Done || slots_.front()->state == State::Dropped)) {
    std::unique_ptr<Slot> slot = std::move(slots_.front());
    slots_.pop_front();
    ++front_;
    const auto group = unreleased_in_group_.find(slot->job.group);
    if (--group->second.jobs == 0) unreleased_in_group_.erase(group);
    if (slot->state == State::Dropped || !slot->job.release) continue;
    lock.unlock();
    try {
      slot->job.release(slot->lines, slot->result);
    } catch (...) {
      // As with one worker, a failing log function ends nothing more than its own lines.
    }
    lock.lock();
  }
}

bool TFilePool::WaitForHandle() {
  std::unique_lock lock(mutex_);
  const std::uint64_t released = front_;
  ReleaseReady(lock);
  if (front_ != released) return true;
  return WaitForHandleLocked(lock, /*in_job=*/false);
}

// Gives up only while every running job waits too (and, for the walk, no job waits to begin,
// which would end and let go of its folder); the first to give up ends its file (and lets go of
// its handles), so the others wait on for it.
bool TFilePool::WaitForHandleLocked(std::unique_lock<std::mutex>& lock, bool in_job) {
  const std::uint64_t ended = ended_;
  if (in_job) ++waiting_for_handles_;
  handles_.notify_all();
  handles_.wait(lock, [&] {
    return ended_ != ended || (running_ == waiting_for_handles_ && (in_job || waiting_ == 0));
  });
  if (in_job) --waiting_for_handles_;
  return ended_ != ended;
}

void TFilePool::MarkVerdict(std::uint64_t sequence) {
  if (sequence < verdict_low_) return;
  verdicts_ahead_.insert(sequence);
  while (!verdicts_ahead_.empty() && *verdicts_ahead_.begin() == verdict_low_) {
    verdicts_ahead_.erase(verdicts_ahead_.begin());
    ++verdict_low_;
  }
  verdicts_.notify_all();
}

bool TFilePool::Conflicts(const Slot& slot) const {
  return std::any_of(slot.folded_names.begin(), slot.folded_names.end(),
                     [&](const std::string& name) { return busy_names_.count(name) != 0; });
}

void TFilePool::Drop(Slot& slot) {
  slot.state = State::Dropped;
  for (const std::string& name : slot.folded_names) waiting_names_.erase(waiting_names_.find(name));
  --waiting_;
  MarkVerdict(slot.sequence);
}

// The earliest job not begun may start whenever no running job holds one of its names. Another
// one (the first not begun of its group, in the group with the fewest running) may start only
// while a worker stays for the earliest, and only when no other job not begun names one of its
// files, so that the later of two such jobs never holds a name the earlier waits for.
TFilePool::Slot* TFilePool::Pick() {
  // Runs with the lock held whenever a worker looks for work, over every unreleased job: the
  // groups are told apart by number and kept in a short list (a few per worker), so a look
  // allocates nothing and compares no folder names.
  std::vector<TGroupLook>& groups = pick_groups_;
  groups.clear();
  const auto look_of = [&](std::uint64_t id, std::uint64_t sequence) -> TGroupLook& {
    for (TGroupLook& look : groups) {
      if (look.id == id) return look;
    }
    return groups.emplace_back(TGroupLook{id, sequence, false});
  };
  Slot* earliest = nullptr;
  Slot* best = nullptr;
  std::size_t best_running = 0;
  std::size_t waiting_groups_seen = 0;
  for (const std::unique_ptr<Slot>& held : slots_) {
    Slot& slot = *held;
    if (slot.state == State::Running) look_of(slot.group_id, slot.sequence);
    if (slot.state != State::Waiting) continue;
    const bool first = earliest == nullptr;
    if (first) earliest = &slot;
    TGroupLook& look = look_of(slot.group_id, slot.sequence);
    if (look.waiting_seen) continue;
    look.waiting_seen = true;
    ++waiting_groups_seen;
    // Within one folder no job begins far ahead of the oldest one still in work there, so the
    // files done but not yet shown stay few (an abort then stops about where one worker would).
    if (slot.sequence - look.oldest >= 2 * workers_count_) continue;
    if (Conflicts(slot)) continue;
    if (!first && std::any_of(slot.folded_names.begin(), slot.folded_names.end(),
                              [&](const std::string& name) { return waiting_names_.count(name) > 1; })) {
      continue;
    }
    const auto found = running_in_group_.find(slot.group_id);
    const std::size_t running = found == running_in_group_.end() ? 0 : found->second;
    if (best == nullptr || running < best_running) {
      best = &slot;
      best_running = running;
    }
    if (waiting_groups_seen == unreleased_in_group_.size()) break;  // every group looked at
  }
  if (best == nullptr || best == earliest) return best;
  const std::size_t ahead = static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [&](const std::unique_ptr<Slot>& held) {
        return held->state == State::Running && held->sequence > earliest->sequence;
      }));
  if (ahead + 1 < workers_count_) return best;
  return Conflicts(*earliest) ? nullptr : earliest;
}

void TFilePool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* picked = nullptr;
    work_ready_.wait(lock, [&] {
      if (abort_.IsSet() && waiting_ > 0) return true;
      if (stopping_ && waiting_ == 0) return true;
      picked = waiting_ > 0 ? Pick() : nullptr;
      return picked != nullptr;
    });
    if (abort_.IsSet() && waiting_ > 0) {
      for (const std::unique_ptr<Slot>& held : slots_) {
        if (held->state == State::Waiting) Drop(*held);
      }
      job_ended_.notify_all();
      handles_.notify_all();
      continue;
    }
    if (picked == nullptr) return;  // stopping, nothing left
    Slot& slot = *picked;
    for (const std::string& name : slot.folded_names) {
      waiting_names_.erase(waiting_names_.find(name));
      busy_names_.insert(name);
    }
    --waiting_;
    ++running_in_group_[slot.group_id];
    slot.state = State::Running;
    const std::uint64_t sequence = slot.sequence;
    ++running_;
    // Another worker may start a job now that one more is running.
    work_ready_.notify_one();
    lock.unlock();
    TFileResult result;
    {
      TSlotOrder order(*this, sequence);
      const TFileContext context{[&slot](const std::string& line) { slot.lines.push_back(line); }, order};
      try {
        result = slot.job.work(context);
      } catch (...) {
        // ProcessFile throws nothing; a handler that does ends only its own file.
      }
    }
    // What the work holds (its folder, kept open for it) goes now, not when it is released.
    slot.job.work = nullptr;
    lock.lock();
    --running_;
    ++ended_;
    handles_.notify_all();
    slot.result = std::move(result);
    slot.state = State::Done;
    for (const std::string& name : slot.folded_names) busy_names_.erase(busy_names_.find(name));
    const auto group = running_in_group_.find(slot.group_id);
    if (--group->second == 0) running_in_group_.erase(group);
    MarkVerdict(sequence);
    job_ended_.notify_all();
    // This worker looks for its next job at once; each job begun wakes one more idle worker.
    work_ready_.notify_one();
  }
}
