// A one-line progress display on a terminal: the folder being walked, files done and the
// decryption speed, redrawn at most a few times a second. Does nothing when not shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class TProgressLine {
 public:
  explicit TProgressLine(bool shown);
  bool IsShown() const { return shown_; }
  void FolderEntered(const std::string& folder);
  void FileDone(std::uint64_t bytes);
  // Removes the line from the terminal (before other output, and at the end).
  void Clear();

 private:
  void MaybeDraw();

  bool shown_;
  bool drawn_ = false;
  std::string folder_;
  std::uint64_t files_ = 0;
  std::uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};
