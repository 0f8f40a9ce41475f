// The command line's progress display on standard error, and every other line written to the
// terminal while it is shown.
//
// On a terminal it is one line, redrawn in place a few times a second: files and bytes done of
// the totals ("of at least" while they are still being counted), the share done, the speed, the
// time left and the folder. In the plain form (standard error no terminal, --progress) the same
// figures go out as a line of their own every few seconds. Off, it shows nothing.
//
// While it follows a run, a thread of its own redraws it, so the figures move within a large
// file, and tells the user at once when a stop has been asked for (and again at each further
// request) how many files in work are being finished. Every other line for the terminal goes
// through Say or Between, which take the line off first, so no two writers mix on one line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "run/run_progress.h"

enum class TProgressMode { Off, Terminal, Plain };

class TProgressLine {
 public:
  explicit TProgressLine(TProgressMode mode);
  // Stops following.
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  bool IsShown() const { return mode_ != TProgressMode::Off; }
  // Follows `run` until Unfollow: redraws, and watches `stop_requests` (how many times a stop
  // was asked for; raised from a signal handler) to tell the user what the stop waits for.
  void Follow(const TRunProgress& run, const std::atomic<unsigned>& stop_requests);
  // Stops following and takes the line off the terminal.
  void Unfollow();
  void FolderEntered(const std::string& folder);
  // "quorvale-decrypt: TEXT" on standard error, with the line taken off first.
  void Say(const std::string& text);
  // Runs `write` (a write to the terminal) with the line taken off.
  void Between(const std::function<void()>& write);

 private:
  void Tick();
  // With the lock held:
  void Draw();
  void ClearLocked();
  void TellNewStops();  // under the lock
  void TellStop(unsigned requests);

  const TProgressMode mode_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool following_ = false;
  bool drawn_ = false;
  std::string folder_;
  const TRunProgress* run_ = nullptr;
  const std::atomic<unsigned>* stop_requests_ = nullptr;
  unsigned stops_told_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
  std::thread ticker_;
};

// The progress figures in one line: "3 of 40 files, 1.5 MiB of 2.0 GiB, 12%, 85.3 MiB/s,
// 2 min 05 s left".
std::string ProgressFiguresLine(const TProgressFigures& figures);
// What a stop waits for, told at the `request`-th request (1 the first).
std::string StoppingText(unsigned request, std::uint32_t files_in_work);
