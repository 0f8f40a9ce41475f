// The key of a run, as the options ask for it: learnt from the pair, given with --key, or found
// in the encrypted files themselves (--find-key). The key goes to standard error, with what
// supports a found one; when there is none, standard error says why.
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/cli/cli_step.h"
#include "engine/decrypter_class.h"
#include "run/abort_request.h"

struct TChosenKey {
  TDecryptionKey key{};
  TKeyOrigin origin = TKeyOrigin::Pair;
  std::vector<std::string> keep_encrypted;  // the files that contradict a found key
  // Only text supports it (--accept-unproven-key, or a dry run).
  bool IsUnproven() const { return origin == TKeyOrigin::TextStatistics; }
};

// The key, or the exit code: no key (1), or the search over `objects` aborted (130).
TStep<TChosenKey> ChooseKey(const TCliOptions& options, const std::vector<std::string>& objects,
                            const TAbortRequest& abort);
