// Learning the key from the encrypted files of an object list, without an original: a walk (the
// same as a decryption run's, see tree_walk.h) that reads the head and the end of every
// encrypted file of a type the search can use (key_search.h), through the open folder that holds
// it and with the same exclusive open a decryption uses, and feeds them to TKeySearch with the
// file's owner and folder. Files of other types are counted, not opened. Nothing is written. The
// key is chosen only after the whole walk; `abort` ends it early, with no key.
//
// The first bytes of text files (at most kTextFilesRead of them) go to TTextKeySearch
// (text_key.h): when no key is confirmed nor two keys compete, the key the text supports is
// offered, never as proven.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/key_search.h"
#include "engine/text_key.h"
#include "run/abort_request.h"

// Text files read for the unproven key: enough to judge, a bound on the reads a tree of logs costs.
inline constexpr std::size_t kTextFilesRead = 256;

struct TKeySampling {
  TKeySearch::TDecision decision;  // the confirmed key, or why none
  std::size_t files_read = 0;      // encrypted files whose head and end were read
  std::size_t files_found = 0;     // encrypted files the walk met
  std::vector<std::string> types_read;  // the checked types among the files read
  bool aborted = false;            // `abort` ended the walk
  // No key confirmed and none competing: the key the text files read support, unproven.
  std::optional<TTextKeyEstimate> text_key;
};

TKeySampling SampleForKey(const std::vector<std::string>& objects, const TAbortRequest& abort);
