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
#include "engine/text_key.h"

// Where the key came from. Only a pair proves it; any other key deletes an encrypted file only
// when that file's own output was verified, except a key that only the statistics of text
// support (TextStatistics), which deletes none: a person judged it, no check can.
enum class TKeyOrigin { Pair, GivenKey, FoundKey, EncryptedFileAlone, TextStatistics };

// What the key is to be learnt from: an encrypted file and its original in `first` and
// `second`, in either order; the key's 16 hexadecimal digits in `first`; or one encrypted file in
// `first`, which settles the key only when its own head and end test every key byte. One
// encrypted text file that settles nothing (text, XML: a type whose bytes nothing fixes) still
// gives the key its text's statistics support, as TextStatistics, with its evidence.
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
  // TextStatistics: what supports the key, and the file's first lines decrypted with it, for a
  // person to judge.
  std::optional<TTextKeyEstimate> text_evidence;
  std::vector<std::string> first_lines;
};

TKeyChoice ChooseKeyFrom(const TKeySource& source);

// The key box text that offers a TextStatistics key: the key, marked unproven, what that means
// for the run (every encrypted file kept, every output marked), the evidence and the first
// lines, and the question whether to decrypt with it.
std::string UnprovenKeyMessage(const TKeyChoice& choice);

// The source a program's arguments name, the program's own path first: the first two after it
// as a pair, or, when there is exactly one, that encrypted file alone. A missing argument is an
// empty name, which gives no key.
TKeySource KeySourceFromArguments(const std::vector<std::string>& arguments);
