// The key of a run, chosen from what the user gave: an encrypted file and its original, a known
// key, or one encrypted file alone. Both front ends take their key here, the window from its
// command line, the command line from its options; each then shows the key, or the lack of one,
// in its own way. (A key searched for in a whole tree of encrypted files comes from the run's
// sampling instead, run/key_sampling.h.)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/key_derivation.h"

// Where the key came from. Only a pair proves it; any other key deletes an encrypted file only
// when that file's own output was verified.
enum class TKeyOrigin { Pair, GivenKey, FoundKey, EncryptedFileAlone };

// What the key is to be learnt from: an encrypted file and its original in `first` and
// `second`, in either order; the key's 16 hexadecimal digits in `first`; or one encrypted file in
// `first`, which settles the key only when its own head and end test every key byte.
struct TKeySource {
  enum class TKind { Pair, GivenKey, EncryptedFileAlone };
  TKind kind = TKind::Pair;
  std::string first;
  std::string second;
};

struct TKeyChoice {
  std::optional<TDecryptionKey> key;
  TKeyOrigin origin = TKeyOrigin::Pair;
  std::string failure;  // no key: why, in plain words, where the source tells it
};

TKeyChoice ChooseKeyFrom(const TKeySource& source);

// The source a program's arguments name, the program's own path first: the first two after it
// as a pair, or, when there is exactly one, that encrypted file alone. A missing argument is an
// empty name, which gives no key.
TKeySource KeySourceFromArguments(const std::vector<std::string>& arguments);
