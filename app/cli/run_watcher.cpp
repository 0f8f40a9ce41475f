#include "app/cli/run_watcher.h"

#include "app/cli/cli_step.h"
#include "engine/utils.h"

namespace {

// Why a file was refused before its output was started, or why it could not be opened or its
// output not created, for standard error; empty for none.
std::string RefusalText(const TFileResult& result, const std::string& output) {
  if (!result.failure_reason.empty() && result.refusal == TRefusal::None) {
    if (result.outcome == TFileOutcome::NotOpened) return "it cannot be opened: " + result.failure_reason;
    if (result.outcome == TFileOutcome::OutputNotCreated) {
      return "output cannot be created: " + PrintableName(output) + ": " + result.failure_reason;
    }
  }
  switch (result.refusal) {
    case TRefusal::OutputIsEncryptedName:
      return "output cannot be created: " + PrintableName(output) + " exists and is itself an encrypted file";
    case TRefusal::OutputOwnedByOther:
      return "output cannot be created: " + PrintableName(output) + " belongs to another owner than the encrypted file";
    case TRefusal::HasHoles:
      return "the file has holes, so this family did not write it (it writes every byte)";
    case TRefusal::NoSpace:
      return "the free space on its volume, less a reserve, cannot hold its output";
    case TRefusal::None:
    case TRefusal::OutputNotReplaceable:
    case TRefusal::MismatchKeptExisting: break;
  }
  return {};
}

}  // namespace

TRunWatcher::TRunWatcher(TRunCounts& counts, TProgressLine& progress, TReportWriter* report,
                         bool deletion_needs_proof)
    : counts_(counts), progress_(progress), report_(report), deletion_needs_proof_(deletion_needs_proof) {}

TRunHooks TRunWatcher::Hooks() {
  TRunHooks hooks;
  hooks.FileProcessed = [this](const std::string& file, const TFileResult& result) { FileProcessed(file, result); };
  hooks.FolderNotWalked = [this](const std::string& folder, const std::string& reason) {
    FolderNotWalked(folder, reason);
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
    progress_.Clear();
    Report("skipped, output exists: " + PrintableName(OutputNameFor(file)));
  } else if (result.verdict == TRestoredVerdict::Mismatch) {
    progress_.Clear();
    Report("check failed: " + PrintableName(file) + " does not decrypt to a " + result.signature + " file (" +
           (result.check_reason.empty() ? std::string() : result.check_reason + "; ") +
           "a wrong key, or not encrypted by this family); the encrypted file is kept" +
           (result.refusal == TRefusal::MismatchKeptExisting ? ", and so is the existing " +
                                                                     PrintableName(OutputNameFor(file))
                                                               : std::string()));
    if (deletion_needs_proof_ && !told_deletion_stopped_) {
      told_deletion_stopped_ = true;
      Report("a mismatch with a key that no pair proved: no more encrypted files are deleted in this run");
    }
  } else if (const std::string why = RefusalText(result, OutputNameFor(file)); !why.empty()) {
    progress_.Clear();
    Report("not decrypted: " + PrintableName(file) + ": " + why);
  }
  progress_.FileDone(result.bytes);
}

void TRunWatcher::FolderNotWalked(const std::string& folder, const std::string& reason) {
  progress_.Clear();
  Report("folder not walked: " + PrintableName(folder) + ": " + reason);
  ++counts_.not_walked;
}

void TRunWatcher::LinkNotFollowed(const std::string& entry, const std::string& target) {
  progress_.Clear();
  Report("skipped, a symbolic link of another user, not followed: " + PrintableName(entry) + " -> " +
         PrintableName(target) + " (give the target itself to walk it)");
  ++counts_.skipped;
  ++counts_.not_followed;
}
