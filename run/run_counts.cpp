#include "run/run_counts.h"

// Sorts each finished file's result into the run's counters, which the two text methods then put
// into words. A completed decryption is counted by its verdict, every other outcome by itself. The
// counters for missing, not followed and not walked paths are not touched here, so they have to be
// raised directly.
void TRunCounts::Add(const TFileResult& result) {
  // Counted beside the outcome, not instead of it: the same file also raises a counter below.
  if (result.kept_for_proof) ++kept_for_proof;
  switch (result.outcome) {
    case TFileOutcome::Decrypted:
    case TFileOutcome::DecryptedAndDeleted:
      switch (result.verdict) {
        case TRestoredVerdict::Verified: ++verified; break;
        case TRestoredVerdict::PartlyChecked: ++partly_checked; break;
        case TRestoredVerdict::Unchecked:
        case TRestoredVerdict::TooShort: ++unchecked; break;
        case TRestoredVerdict::Mismatch: ++mismatched; break;
      }
      break;
    case TFileOutcome::OutputNotCreated:
    case TFileOutcome::Failed: ++failed; break;
    case TFileOutcome::NotOpened: ++unopened; break;
    case TFileOutcome::NotEncrypted:
    case TFileOutcome::OutputExists: ++skipped; break;
    case TFileOutcome::AlreadyRestored: ++already_restored; break;
  }
}

std::string TRunCounts::SummaryLine() const {
  // With 5 verified, 1 partly checked, 2 unchecked and 1 mismatched this starts "Summary: 8
  // decrypted (5 verified, 1 partly checked, 2 unchecked), 1 mismatched".
  std::string line = "Summary: " + std::to_string(verified + partly_checked + unchecked) + " decrypted (" +
                     std::to_string(verified) + " verified, ";
  if (partly_checked > 0) line += std::to_string(partly_checked) + " partly checked, ";
  line += std::to_string(unchecked) + " unchecked), " + std::to_string(mismatched) + " mismatched, " +
          std::to_string(failed + unopened) + " failed, " + std::to_string(skipped) + " skipped";
  if (already_restored > 0) line += ", " + std::to_string(already_restored) + " already restored";
  if (not_walked > 0) line += ", " + std::to_string(not_walked) + " folders not walked";
  return line;
}

std::string TRunCounts::KeptForProofLine() const {
  if (kept_for_proof == 0) return {};
  return std::to_string(kept_for_proof) +
         " encrypted files kept although deletion was asked for: nothing proved the key for them (each file's block"
         " says why)";
}
