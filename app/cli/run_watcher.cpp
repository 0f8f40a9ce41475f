#include "app/cli/run_watcher.h"

#include "app/cli/cli_step.h"
#include "engine/outcome_lines.h"
#include "engine/utils.h"

TRunWatcher::TRunWatcher(TRunCounts& counts, TProgressLine& progress, TFileNotices& notices, TReportWriter* report,
                         bool deletion_needs_proof)
    : counts_(counts),
      progress_(progress),
      notices_(notices),
      report_(report),
      deletion_needs_proof_(deletion_needs_proof) {}

TRunHooks TRunWatcher::Hooks() {
  TRunHooks hooks;
  hooks.FileProcessed = [this](const std::string& file, const TFileResult& result) { FileProcessed(file, result); };
  hooks.FolderNotWalked = [this](const std::string& folder, const std::string& reason) {
    FolderNotWalked(folder, reason);
  };
  hooks.TemporaryRemoved = [this](const std::string& path) {
    progress_.Say("removed a temporary file left by a run that was stopped: " + PrintableName(path));
  };
  hooks.LinkNotFollowed = [this](const std::string& entry, const std::string& target) {
    LinkNotFollowed(entry, target);
  };
  if (progress_.IsShown()) {
    hooks.FolderEntered = [this](const std::string& folder) { progress_.FolderEntered(folder); };
  }
  return hooks;
}

void TRunWatcher::FileProcessed(const std::string& file, const TFileResult& result) {
  counts_.Add(result);
  if (report_ != nullptr) report_->Add(file, result);
  if (result.outcome == TFileOutcome::OutputExists) {
    notices_.Tell(TNoticeKind::OutputExists, "skipped, output exists: " + PrintableName(OutputNameFor(file)));
  } else if (result.verdict == TRestoredVerdict::Mismatch) {
    notices_.Tell(TNoticeKind::CheckFailed, "check failed: " + PrintableName(file) + " does not decrypt to a " + result.signature + " file (" +
           (result.check_reason.empty() ? std::string() : result.check_reason + "; ") +
           "a wrong key, or not encrypted by this family); the encrypted file is kept" +
           (result.refusal == TRefusal::MismatchKeptExisting ? ", and so is the existing " +
                                                                     PrintableName(OutputNameFor(file))
                                                               : std::string()));
    if (deletion_needs_proof_ && !told_deletion_stopped_) {
      told_deletion_stopped_ = true;
      progress_.Say("a mismatch with a key that no pair proved: no more encrypted files are deleted in this run");
    }
  } else if (const std::string why = RefusalText(result.refusal, OutputNameFor(file)); !why.empty()) {
    notices_.Tell(TNoticeKind::Refused, "not decrypted: " + PrintableName(file) + ": " + why);
  } else if (result.outcome == TFileOutcome::NotOpened) {
    notices_.Tell(TNoticeKind::Refused,
                  "not decrypted: " + PrintableName(file) + ": it could not be opened " +
                      (result.failure_reason.empty() ? std::string("(gone, unreadable or in use elsewhere)")
                                                     : "(" + result.failure_reason + ")"));
  } else if (result.kept_for_proof) {
    notices_.Tell(TNoticeKind::Kept, "encrypted file kept: " + PrintableName(file) +
                                         ": the key was not proven by a pair and its output was not verified");
  }
  // A disk that failed under the output, also under one that failed its check.
  if (!result.failure_reason.empty()) {
    notices_.Tell(TNoticeKind::Refused,
                  "not decrypted: " + PrintableName(file) + ": " + result.failure_reason + "; the encrypted file is kept");
  }
  if (run_progress_ != nullptr) run_progress_->FileDone();
}

void TRunWatcher::FolderNotWalked(const std::string& folder, const std::string& reason) {
  progress_.Say("folder not walked: " + PrintableName(folder) + ": " + reason);
  ++counts_.not_walked;
}

void TRunWatcher::LinkNotFollowed(const std::string& entry, const std::string& target) {
  progress_.Say("skipped, a symbolic link of another user, not followed: " + PrintableName(entry) + " -> " +
                PrintableName(target) + " (give the target itself to walk it)");
  ++counts_.skipped;
  ++counts_.not_followed;
}
