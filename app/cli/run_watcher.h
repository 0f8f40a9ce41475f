// What the command line does as a run goes: every file done is counted and added to the report,
// standard error is told why a file was skipped, failed its check, was refused or kept (as the
// notices allow), which folder could not be walked and which path was another user's link, and
// the progress display follows the walk and the files done.
#pragma once

#include "app/cli/file_notices.h"
#include "app/cli/progress_line.h"
#include "app/cli/report_file.h"
#include "run/run_counts.h"
#include "run/decryption_run.h"

class TRunWatcher {
 public:
  // `report` null: no --report. `deletion_needs_proof`: deletion was asked for with a key that
  // no pair proved; the first mismatch then ends deletion for the rest of the run, and standard
  // error is told so once.
  // `run_progress` null: no figures to keep (a dry run).
  TRunWatcher(TRunCounts& counts, TProgressLine& progress, TFileNotices& notices, TReportWriter* report,
              bool deletion_needs_proof);
  void SetRunProgress(TRunProgress* run_progress) { run_progress_ = run_progress; }
  TRunWatcher(const TRunWatcher&) = delete;
  TRunWatcher& operator=(const TRunWatcher&) = delete;

  // The hooks of a run watched by this; they refer to it, so it outlives the run.
  TRunHooks Hooks();

 private:
  void FileProcessed(const std::string& file, const TFileResult& result);
  void FolderNotWalked(const std::string& folder, const std::string& reason);
  void LinkNotFollowed(const std::string& entry, const std::string& target);

  TRunCounts& counts_;
  TProgressLine& progress_;
  TFileNotices& notices_;
  TRunProgress* run_progress_ = nullptr;
  TReportWriter* report_;
  const bool deletion_needs_proof_;
  bool told_deletion_stopped_ = false;
};
