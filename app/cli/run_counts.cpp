#include "app/cli/run_counts.h"

void TRunCounts::Add(const TFileResult& result) {
  if (result.kept_for_proof) ++kept_for_proof;
  switch (result.outcome) {
    case TFileOutcome::Decrypted:
    case TFileOutcome::DecryptedAndDeleted:
      switch (result.verdict) {
        case TCheckVerdict::Verified: ++verified; break;
        case TCheckVerdict::Unchecked: ++unchecked; break;
        case TCheckVerdict::Mismatch: ++mismatched; break;
      }
      break;
    case TFileOutcome::OutputNotCreated:
    case TFileOutcome::Failed: ++failed; break;
    case TFileOutcome::NotOpened: ++unopened; break;
    case TFileOutcome::NotEncrypted:
    case TFileOutcome::OutputExists: ++skipped; break;
  }
}

std::string TRunCounts::SummaryLine() const {
  std::string line = "Summary: " + std::to_string(verified + unchecked) + " decrypted (" + std::to_string(verified) +
                     " verified, " + std::to_string(unchecked) + " unchecked), " + std::to_string(mismatched) +
                     " mismatched, " + std::to_string(failed + unopened) + " failed, " + std::to_string(skipped) +
                     " skipped";
  if (not_walked > 0) line += ", " + std::to_string(not_walked) + " folders not walked";
  return line;
}
