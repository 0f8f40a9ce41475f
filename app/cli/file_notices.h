// The per-file notices on standard error (a file skipped, refused, kept, or failing its check).
// With --verbose every one is told; otherwise the first few of each kind are told and the rest
// counted, so a run over a million files does not bury its errors, and the end of the run says
// how many were not named.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/cli/progress_line.h"

enum class TNoticeKind {
  OutputExists,  // --no-overwrite left an existing output
  CheckFailed,   // the output contradicts its type
  Refused,       // the output was not started (holes, space, the name's owner, ...)
  Kept,          // deletion was asked for, the encrypted file was kept (told only with --verbose)
};

class TFileNotices {
 public:
  // Without `verbose`, this many of each kind are told.
  static constexpr std::uint64_t kToldOfEachKind = 5;

  TFileNotices(TProgressLine& progress, bool verbose);
  void Tell(TNoticeKind kind, const std::string& text);
  // For each kind with notices not told: "N more files ... were not named (--verbose names each)".
  std::vector<std::string> NotNamedLines() const;

 private:
  TProgressLine& progress_;
  const bool verbose_;
  std::array<std::uint64_t, 4> counts_{};
};
