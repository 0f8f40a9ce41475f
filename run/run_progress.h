// A run's progress for the front ends to show: files and bytes done of the totals, the share
// done, the speed and the time left.
//
// The totals come from the counting walk beside the run (run/counting_walk.h): "at least" until
// it has ended, then exact (never below what is done: a tree that grew during the run raises
// them). Bytes done move within a file as it streams (engine/work_counters.h), so a large file
// shows progress before it ends. Files done are those whose result the front end has been given.
// Figures() may be called from any thread at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/work_counters.h"
#include "run/abort_request.h"
#include "run/counting_walk.h"

struct TProgressFigures {
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;  // never below files_done
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;  // never below bytes_done
  bool total_exact = false;
  std::uint32_t files_in_work = 0;
  double bytes_per_second = 0;
  std::optional<double> seconds_left;  // once the total is exact and a speed is known
  // The part done, 0 to 1: of the bytes, or of the files when the files hold no bytes.
  double share = 0;
};

// What the counters read at one moment, and the figures they give after `seconds` of the run.
struct TProgressCounts {
  std::uint64_t files_done = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t files_counted = 0;
  std::uint64_t bytes_counted = 0;
  bool counting_done = false;
  std::uint32_t files_in_work = 0;
};
TProgressFigures FiguresOf(const TProgressCounts& counts, double seconds);

class TRunProgress {
 public:
  // Starts the clock and the counting walk over `objects`; the walk stops early when
  // `run_abort` is set. Without `count_totals` (nothing shows the totals: no progress display)
  // no counting walk runs, and the totals are only what is done.
  TRunProgress(std::vector<std::string> objects, const TAbortRequest& run_abort, bool count_totals = true);
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // The counters the decrypter updates (TDecrypterClass::CountWorkIn).
  TWorkCounters& Work() { return work_; }
  // Waits for the counting walk's total: after a whole run, which walked the same tree, it is
  // at most moments behind, and the last figures are then exact.
  void AwaitTotal() {
    if (counting_) counting_->Finish();
  }
  // One more file's result handed to the front end.
  void FileDone() { files_done_.fetch_add(1, std::memory_order_relaxed); }
  TProgressFigures Figures() const;

 private:
  const std::chrono::steady_clock::time_point start_;
  TWorkCounters work_;
  std::atomic<std::uint64_t> files_done_{0};
  // A second walk of the whole tree: it doubles the walk's system calls, so it runs only when
  // its totals are shown.
  std::optional<TCountingWalk> counting_;
};

// "3 of at least 40 files" / "3 of 40 files".
std::string FilesText(const TProgressFigures& figures);
// "1.5 of at least 2.0 GiB" / "1.5 MiB of 2.0 GiB".
std::string BytesText(const TProgressFigures& figures);
// "37%" (rounded down, so 100% only when everything is done).
std::string ShareText(const TProgressFigures& figures);
// "85.3 MiB/s".
std::string SpeedText(const TProgressFigures& figures);
// "2 min 05 s left", "1 h 03 min left", "still counting" while the total is not yet known.
std::string TimeLeftText(const TProgressFigures& figures);
// "the 1 file in work", "the 3 files in work".
std::string FilesInWorkText(std::uint32_t files);
// A size in bytes as people read it: "512 B", "1.5 KiB", "20.0 MiB", "3.2 GiB".
std::string SizeText(std::uint64_t bytes);
