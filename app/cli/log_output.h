// The results log on standard output: one log line per output line, written in blocks (at once
// on a terminal). A write that fails (a closed pipe, a full disk) is reported once through
// `on_failure`; from then on nothing more is written.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class TLogOutput {
 public:
  TLogOutput(bool line_by_line, std::function<void(const std::string& reason)> on_failure);
  void AddLine(std::string_view line);
  // Writes what is buffered.
  void Flush();
  bool Failed() const { return failed_; }

 private:
  bool line_by_line_;
  std::function<void(const std::string&)> on_failure_;
  std::string pending_;
  std::chrono::steady_clock::time_point last_write_{};  // the first block is written at once
  bool failed_ = false;
};
