// What a run counts, for the summary line both front ends show and the command line's exit code.
//
// Decrypted files are those whose output was completed and whose check found no mismatch
// (verified + partly checked + unchecked, which includes files too short to tell); a mismatched
// file's output is completed too, but it is counted apart, never among the decrypted.
#pragma once

#include <cstdint>
#include <string>

#include "engine/decrypter_class.h"

struct TRunCounts {
  std::uint64_t verified = 0;
  std::uint64_t partly_checked = 0;
  std::uint64_t unchecked = 0;
  std::uint64_t mismatched = 0;
  std::uint64_t failed = 0;      // output not created, or decryption failed
  std::uint64_t unopened = 0;    // encrypted files that could not be opened (in use, no rights)
  std::uint64_t skipped = 0;     // paths given that are no encrypted file; outputs left (--no-overwrite)
  std::uint64_t missing = 0;     // paths given that name nothing
  std::uint64_t not_followed = 0;  // paths given that are another user's link (among the skipped)
  std::uint64_t not_walked = 0;  // folders, or parts of them, that could not be walked
  std::uint64_t kept_for_proof = 0;  // decrypted, deletion asked, kept: key not proven, output not verified
  std::uint64_t already_restored = 0;  // the existing output already held the decrypted content

  void Add(const TFileResult& result);
  // "Summary: 8 decrypted (7 verified, 1 unchecked), 0 mismatched, 0 failed, 0 skipped", with
  // "N partly checked, " before the unchecked, ", N already restored" and ", N folders not walked"
  // when there were any.
  std::string SummaryLine() const;
  // "N encrypted files kept although deletion was asked for: ..."; empty when none was.
  std::string KeptForProofLine() const;
  // Nothing was met: no encrypted file, path or folder counted.
  bool Nothing() const { return *this == TRunCounts{}; }
  bool operator==(const TRunCounts&) const = default;
  // Every encrypted file met was decrypted and passed its check, and every path was walked.
  bool AllDone() const {
    return mismatched == 0 && failed == 0 && unopened == 0 && missing == 0 && not_followed == 0 &&
           not_walked == 0;
  }
};
