// Whether an encrypted file goes once its output is complete: the rule alone, from the facts it
// rests on, with no file, thread or setting of its own.
//
// While its output is in doubt the encrypted file is the only way back. So it is deleted only
// when "Keep encrypted files" is off, the output's check found no mismatch, the file is not one
// of those that contradicted a key found from the encrypted files, the key is not one that only
// the statistics of text support (a person judged that one, no check), and either a pair proved
// the key or this output was verified before a mismatch stopped the run's deletions. A file whose
// deletion was asked for (setting off, no mismatch) but which stays is kept for proof, and the
// decision says why in plain words.
#pragma once

#include <string_view>

#include "engine/restored_check.h"

struct TDeletionFacts {
  bool keep_encrypted_files = true;  // the setting
  bool key_proven = false;           // the key came from a pair
  TRestoredVerdict verdict = TRestoredVerdict::Unchecked;
  bool contradicts_key = false;         // among the files that contradicted a key found from them
  bool stopped_after_mismatch = false;  // a mismatch earlier in walk order, with a key not proven
  bool key_from_text = false;           // only the statistics of text support the key
};

struct TDeletionDecision {
  bool delete_encrypted = false;
  bool kept_for_proof = false;
  std::string_view kept_reason;  // kept_for_proof: why
};

TDeletionDecision DecideDeletion(const TDeletionFacts& facts);
