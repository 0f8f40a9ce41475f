// Learning the key from the encrypted files of an object list, without an original: a walk (the
// same as a decryption run's, see decryption_run.h) that reads the first kSignatureHeadLength
// bytes of every encrypted file it takes, through the open folder that holds it and with the
// same exclusive open a decryption uses, and feeds them to TKeySearch. Nothing is written. The
// walk stops early once the search is settled, or when `abort` is set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/key_search.h"
#include "run/abort_request.h"

struct TKeySampling {
  std::optional<TKeySearch::TEvidence> evidence;  // the confirmed key, or none
  std::size_t files_read = 0;                    // encrypted files whose leading bytes were read
  bool aborted = false;                          // `abort` ended the walk
};

TKeySampling SampleForKey(const std::vector<std::string>& objects, const TAbortRequest& abort);
