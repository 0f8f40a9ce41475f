// The deletion rule by its inputs: which encrypted files go, which stay for want of proof, and
// what the user is told of those.
#include <gtest/gtest.h>

#include "engine/decrypter_texts.h"
#include "engine/deletion_rule.h"

namespace {

using V = TRestoredVerdict;

// Covers the rule as a plain decision from facts to answer, so no row needs a file on disk. A
// proven key deletes on any tested verdict but Mismatch, while an unproven one needs Verified with
// none of the last three flags set.
TEST(DeletionRule, DeletesOnlyWhatAProvenKeyOrAVerifiedOutputVouchesForAndNothingOnAKeyFromText) {
  struct TCase {
    const char* what;
    // Filled by position, so swapping two neighbouring bools would still compile and quietly
    // change what the rows mean. Rows with five values leave the last at its default, and the
    // typed key rows count on that being false.
    TDeletionFacts facts;  // keep setting, key proven, verdict, contradicts the key, stopped, key from text
    bool deleted;
    // Never true together with deleted. Both are false when the setting keeps the file or the
    // verdict is Mismatch, since neither is a matter of missing proof.
    bool kept_for_proof;
    // Empty unless kept_for_proof is true.
    std::string_view reason;
  };
  // Some rows pin which reason wins when several apply: {false, false, V::Unchecked, true, true}
  // is unproven, contradicting and stopped at once, and must report kKeptContradicting.
  const TCase cases[] = {
      {"the setting keeps every file", {true, true, V::Verified, false, false}, false, false, {}},
      {"the setting keeps it with any key", {true, false, V::Verified, false, false}, false, false, {}},
      {"a pair's key, verified", {false, true, V::Verified, false, false}, true, false, {}},
      {"a pair's key, unchecked", {false, true, V::Unchecked, false, false}, true, false, {}},
      {"a pair's key, too short to tell", {false, true, V::TooShort, false, false}, true, false, {}},
      {"a pair's key is not stopped by a mismatch", {false, true, V::PartlyChecked, false, true}, true, false, {}},
      {"a pair's key, mismatch: kept, not for proof", {false, true, V::Mismatch, false, false}, false, false, {}},
      {"a typed key, verified", {false, false, V::Verified, false, false}, true, false, {}},
      {"a typed key, verified after a mismatch", {false, false, V::Verified, false, true}, false, true,
       texts::kKeptAfterMismatch},
      {"a typed key, unchecked", {false, false, V::Unchecked, false, false}, false, true, texts::kKeptUnproven},
      {"a typed key, partly checked", {false, false, V::PartlyChecked, false, false}, false, true,
       texts::kKeptUnproven},
      {"a typed key, too short to tell", {false, false, V::TooShort, false, false}, false, true, texts::kKeptUnproven},
      {"a typed key, mismatch: kept, not for proof", {false, false, V::Mismatch, false, false}, false, false, {}},
      {"a found key, verified, but the file contradicts it", {false, false, V::Verified, true, false}, false, true,
       texts::kKeptContradicting},
      {"a file that contradicts the key, after a mismatch", {false, false, V::Unchecked, true, true}, false, true,
       texts::kKeptContradicting},
      {"the setting keeps a contradicting file unasked", {true, false, V::Verified, true, false}, false, false, {}},
      {"a key from text, verified", {false, false, V::Verified, false, false, true}, false, true, texts::kKeptTextKey},
      {"a key from text, unchecked", {false, false, V::Unchecked, false, false, true}, false, true,
       texts::kKeptTextKey},
      {"a key from text, the setting keeps it unasked", {true, false, V::Verified, false, false, true}, false, false,
       {}},
      {"a key from text, mismatch: kept, not for proof", {false, false, V::Mismatch, false, false, true}, false,
       false, {}},
  };
  for (const TCase& c : cases) {
    const TDeletionDecision decision = DecideDeletion(c.facts);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's text
    // tells which one failed.
    EXPECT_EQ(decision.delete_encrypted, c.deleted) << c.what;
    EXPECT_EQ(decision.kept_for_proof, c.kept_for_proof) << c.what;
    EXPECT_EQ(decision.kept_reason, c.reason) << c.what;
  }
}

}  // namespace
