// A pool of workers that restores several files at once, while everything a front end sees of
// them is released on the walking thread in the order the walk handed the files on, exactly as
// one worker would have produced it (a reorder buffer).
//
// Jobs start in the order they were submitted. Each runs inside a TFileScope (engine/file_scope.h):
// its log lines are kept, and its decisions that depend on the files before it wait for their
// verdicts. Two jobs that name a common file (an input or an output, compared without the case of
// ASCII letters, as case-blind file systems do) never run at once: the later waits. Once the abort
// request is set, no further job begins; jobs begun are finished and released. Nothing is ever
// released out of order, and nothing is released twice.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/decrypter_class.h"
#include "engine/file_scope.h"
#include "run/abort_request.h"

class TFilePool {
 public:
  struct Job {
    std::function<TFileResult()> work;  // on a worker thread
    std::vector<std::string> names;     // the files it reads or writes (any unique spelling)
    // On the walking thread, in submission order: the job's kept log lines and its result.
    std::function<void(const std::vector<std::string>& lines, const TFileResult& result)> release;
  };

  TFilePool(std::size_t workers, const TAbortRequest& abort);
  // Drains, then ends the workers.
  ~TFilePool();
  TFilePool(const TFilePool&) = delete;
  TFilePool& operator=(const TFilePool&) = delete;

  // Queues a job; waits while twice as many jobs as workers are unreleased. Releases every job
  // finished by now at the front of the order.
  void Submit(Job job);
  // Waits until every job submitted has been released (or, after an abort, dropped unbegun).
  void Drain();

 private:
  enum class State { Waiting, Running, Done, Dropped };
  struct Slot;
  void Work();
  void ReleaseReady(std::unique_lock<std::mutex>& lock);
  void MarkVerdict(std::uint64_t sequence);  // with the lock held
  bool Conflicts(const Slot& slot) const;

  const TAbortRequest& abort_;
  const std::size_t capacity_;
  std::mutex mutex_;
  // Each wakes only whom it concerns: a wake-up costs a system call on both sides, and waking
  // every worker for every file made the hand-over cost more than the files themselves.
  std::condition_variable work_ready_;   // one idle worker per job queued; all at the end
  std::condition_variable names_freed_;  // workers whose job names a file still in use
  std::condition_variable job_ended_;    // the walking thread: the job at the front done or dropped
  std::deque<std::unique_ptr<Slot>> slots_;  // unreleased, in order; the front has `front_`
  std::uint64_t front_ = 0;
  std::uint64_t next_start_ = 0;
  std::uint64_t end_ = 0;
  std::uint64_t verdict_low_ = 0;  // every job before this one has its verdict
  std::set<std::uint64_t> verdicts_ahead_;
  std::multiset<std::string> busy_names_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// How many files a run restores at once unless told otherwise.
std::size_t DefaultJobs();
