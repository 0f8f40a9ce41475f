/*
 * Turns the run's raw counters into progress figures, and those figures into short texts.
 * Figures() takes a snapshot of the counting walk and the work counters and passes it with the
 * elapsed time to FiguresOf, which does all the arithmetic without touching shared state. The text
 * functions read only the finished figures, so texts made from one snapshot agree with each other.
 */
#include "run/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Before this much of the run, a speed says more about start-up than about the run.
constexpr double kSecondsBeforeSpeed = 0.5;

// `format` must take exactly one double; a text longer than 47 characters would be cut off.
std::string Formatted(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

TProgressFigures FiguresOf(const TProgressCounts& counts, double seconds) {
  TProgressFigures figures;
  figures.files_done = counts.files_done;
  figures.bytes_done = counts.bytes_done;
  // The walk may be behind the decryption, or not run at all, so the total is raised to what is
  // done; this also keeps the subtractions below from wrapping around.
  figures.files_total = std::max(counts.files_counted, counts.files_done);
  figures.bytes_total = std::max(counts.bytes_counted, counts.bytes_done);
  figures.total_exact = counts.counting_done;
  figures.files_in_work = counts.files_in_work;
  if (figures.bytes_total > 0) {
    figures.share = static_cast<double>(figures.bytes_done) / static_cast<double>(figures.bytes_total);
  } else if (figures.files_total > 0) {
    figures.share = static_cast<double>(figures.files_done) / static_cast<double>(figures.files_total);
  } else {
    // With nothing found so far, the run counts as complete only once the walk has ended.
    figures.share = counts.counting_done ? 1.0 : 0.0;
  }
  if (seconds >= kSecondsBeforeSpeed) figures.bytes_per_second = static_cast<double>(counts.bytes_done) / seconds;
  if (figures.total_exact) {
    if (figures.bytes_done >= figures.bytes_total && figures.files_done >= figures.files_total) {
      figures.seconds_left = 0.0;
    } else if (figures.bytes_per_second > 0 && figures.bytes_done < figures.bytes_total) {
      // For example, 300 of 1000 bytes done in 3 s give 100 bytes per second, so 7 s are left.
      figures.seconds_left =
          static_cast<double>(figures.bytes_total - figures.bytes_done) / figures.bytes_per_second;
    } else if (figures.files_done > 0 && seconds >= kSecondsBeforeSpeed) {
      // Only the files' ends are left (their bytes are done): go by files.
      figures.seconds_left = seconds / static_cast<double>(figures.files_done) *
                             static_cast<double>(figures.files_total - figures.files_done);
    }
  }
  return figures;
}

TRunProgress::TRunProgress(std::vector<std::string> objects, const TAbortRequest& run_abort, bool count_totals)
    : start_(std::chrono::steady_clock::now()) {
  if (count_totals) counting_.emplace(std::move(objects), run_abort);
}

TProgressFigures TRunProgress::Figures() const {
  TProgressCounts counts;
  // The walk's figures first: read after them, done files and bytes are never behind.
  if (counting_) {
    counts.counting_done = counting_->Done();
    counts.files_counted = counting_->Files();
    counts.bytes_counted = counting_->Bytes();
  }
  // Relaxed loads are enough: each counter stands alone, and FiguresOf evens out values read at
  // slightly different moments.
  counts.files_done = files_done_.load(std::memory_order_relaxed);
  counts.bytes_done = work_.bytes.load(std::memory_order_relaxed);
  counts.files_in_work = work_.files_in_work.load(std::memory_order_relaxed);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  return FiguresOf(counts, seconds);
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so even the largest 64-bit size stays within the table and shows as
  // 16384.0 PiB.
  while (value >= 1024.0 && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  return Formatted("%.1f", value) + " " + units[unit];
}

std::string FilesText(const TProgressFigures& figures) {
  return std::to_string(figures.files_done) + (figures.total_exact ? " of " : " of at least ") +
         std::to_string(figures.files_total) + (figures.files_total == 1 ? " file" : " files");
}

std::string BytesText(const TProgressFigures& figures) {
  return SizeText(figures.bytes_done) + (figures.total_exact ? " of " : " of at least ") +
         SizeText(figures.bytes_total);
}

std::string ShareText(const TProgressFigures& figures) {
  // The clamp keeps the result within 0 to 100, and rounding down shows 99.9% as 99%.
  return std::to_string(static_cast<int>(std::floor(std::clamp(figures.share, 0.0, 1.0) * 100.0))) + "%";
}

std::string SpeedText(const TProgressFigures& figures) {
  return SizeText(static_cast<std::uint64_t>(figures.bytes_per_second)) + "/s";
}

std::string FilesInWorkText(std::uint32_t files) {
  return files == 1 ? "the 1 file in work" : "the " + std::to_string(files) + " files in work";
}

std::string TimeLeftText(const TProgressFigures& figures) {
  if (!figures.total_exact) return "still counting";
  if (!figures.seconds_left) return "time left unknown";
  // Rounded up before the unit is chosen: 0.2 s shows as 1 s, and 59.5 s becomes "1 min 00 s left"
  // rather than "60 s left".
  const auto seconds = static_cast<std::uint64_t>(std::ceil(*figures.seconds_left));
  char text[48];
  if (seconds >= 3600) {
    // Leftover seconds are dropped here: 3725 s give "1 h 02 min left".
    std::snprintf(text, sizeof text, "%llu h %02llu min left", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds % 3600 / 60));
  } else if (seconds >= 60) {
    std::snprintf(text, sizeof text, "%llu min %02llu s left", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu s left", static_cast<unsigned long long>(seconds));
  }
  return text;
}
