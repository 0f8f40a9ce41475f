// A pool of workers that restores several files at once, while everything a front end sees of
// them is released on the walking thread in the order the walk handed the files on, exactly as
// one worker would have produced it (a reorder buffer).
//
// Each job is handed its file's context (engine/file_context.h): its log lines are kept for its
// release, and its decisions that depend on the files before it wait for their verdicts. Jobs of one group (the
// files of one folder) start in the order they were submitted; the workers are spread over the
// groups in the buffer, since a file system makes the names of one folder wait for each other
// (a new name, a rename) while other folders go on. One worker is always left for the earliest
// job not begun, so the jobs waiting for its verdict never hold every worker. Two jobs that name
// a common file (an input or an output, compared without the case of ASCII letters, as case-blind
// file systems do) never run at once, and the later never starts first. Once the abort request
// is set, no further job begins; jobs begun are finished and released. Nothing is ever released
// out of order, and nothing is released twice.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/decrypter_class.h"
#include "engine/file_context.h"
#include "platform/volumes.h"
#include "run/abort_request.h"

class TFilePool {
 public:
  struct Job {
    // On a worker thread, with the context its file is to be processed in.
    std::function<TFileResult(const TFileContext& context)> work;
    std::vector<std::string> names;     // the files it reads or writes (any unique spelling)
    std::string group;                  // the folder its files are in (any unique spelling)
    // On the walking thread, in submission order: the job's kept log lines and its result.
    std::function<void(const std::vector<std::string>& lines, const TFileResult& result)> release;
  };

  // `folders`: how many folders the jobs not yet released may name at most (each holds its
  // folder open); at least one, and never more than a few per worker.
  TFilePool(std::size_t workers, const TAbortRequest& abort, std::size_t folders = ~std::size_t{0});
  // Drains, then ends the workers.
  ~TFilePool();
  TFilePool(const TFilePool&) = delete;
  TFilePool& operator=(const TFilePool&) = delete;

  // Queues a job; waits while the buffer is full (many jobs per worker, or jobs of several
  // folders per worker, unreleased). Releases every job finished by now at the front of the order.
  void Submit(Job job);
  // Waits until every job submitted has been released (or, after an abort, dropped unbegun).
  void Drain();
  std::size_t Workers() const { return workers_count_; }
  // Whether a job submitted has not been released (nor dropped) yet.
  bool HasUnreleased();
  // The process has no handle left: from the walking thread, releases what is done, or waits
  // for a job to end (which lets go of its files); true when something was let go, false at once
  // when no job is in work that could (every running one waits for a handle too).
  bool WaitForHandle();

 private:
  enum class State { Waiting, Running, Done, Dropped };
  struct Slot;
  class TSlotOrder;
  void Work();
  void ReleaseReady(std::unique_lock<std::mutex>& lock);
  void MarkVerdict(std::uint64_t sequence);  // with the lock held
  bool Conflicts(const Slot& slot) const;
  Slot* Pick();  // with the lock held: the job a free worker starts now, or nullptr
  void Drop(Slot& slot);

  const TAbortRequest& abort_;
  const std::size_t workers_count_;
  const std::size_t capacity_;
  const std::size_t group_capacity_;
  std::mutex mutex_;
  std::condition_variable work_ready_;   // workers: a job to start, a name freed, or the end
  std::condition_variable job_ended_;    // the walking thread: a job done or dropped
  std::condition_variable verdicts_;     // jobs waiting for the verdicts before them
  std::condition_variable handles_;      // jobs and the walk waiting for a handle
  std::deque<std::unique_ptr<Slot>> slots_;  // unreleased, in order; the front has `front_`
  std::uint64_t front_ = 0;
  std::size_t waiting_ = 0;  // jobs submitted, not begun nor dropped
  std::size_t running_ = 0;
  std::size_t waiting_for_handles_ = 0;  // of the running jobs
  std::uint64_t ended_ = 0;              // jobs that ended, ever
  bool WaitForHandleLocked(std::unique_lock<std::mutex>& lock, bool in_job);
  std::uint64_t end_ = 0;
  std::uint64_t verdict_low_ = 0;  // every job before this one has its verdict
  std::set<std::uint64_t> verdicts_ahead_;
  std::multiset<std::string> busy_names_;     // of the jobs running
  std::multiset<std::string> waiting_names_;  // of the jobs not begun
  struct TGroup {
    std::size_t jobs = 0;  // unreleased
    std::uint64_t id = 0;
  };
  std::map<std::uint64_t, std::size_t> running_in_group_;  // by group number
  std::map<std::string, TGroup> unreleased_in_group_;
  std::uint64_t next_group_id_ = 0;
  struct TGroupLook;
  std::vector<TGroupLook> pick_groups_;  // Pick's own, kept to spare allocations
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// How many files a run restores at once on a volume of this kind unless told otherwise (measured
// with bench/run_latency.sh and bench/run.sh; see bench/README.md).
std::size_t DefaultJobsFor(platform::VolumeKind kind);
