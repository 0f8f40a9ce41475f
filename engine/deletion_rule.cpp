#include "engine/deletion_rule.h"

#include "engine/decrypter_texts.h"

TDeletionDecision DecideDeletion(const TDeletionFacts& facts) {
  const bool mismatch = facts.verdict == TRestoredVerdict::Mismatch;
  // A mismatch keeps its encrypted file by itself: that is no deletion asked for and refused.
  const bool asked = !facts.keep_encrypted_files && !mismatch;
  const bool proof = facts.key_proven || (facts.verdict == TRestoredVerdict::Verified && !facts.stopped_after_mismatch);
  TDeletionDecision decision;
  decision.delete_encrypted = asked && proof && !facts.contradicts_key && !facts.key_from_text;
  decision.kept_for_proof = asked && !decision.delete_encrypted;
  if (decision.kept_for_proof) {
    decision.kept_reason = facts.contradicts_key                         ? texts::kKeptContradicting
                           : facts.key_from_text                         ? texts::kKeptTextKey
                           : facts.verdict == TRestoredVerdict::Verified ? texts::kKeptAfterMismatch
                                                                         : texts::kKeptUnproven;
  }
  return decision;
}
