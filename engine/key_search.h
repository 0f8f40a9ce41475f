// Learning the key from encrypted files alone, through the bytes their formats fix
// (file_signatures.h): encrypted byte XOR known byte is the key byte at (offset mod 8).
//
// A key is accepted only when
//  - every key byte is fixed by files that support it (a file supports a key when, decrypted
//    with it, its head matches one alternative of its type's entry);
//  - the supporting evidence holds at least kConfirmationBits known bits beyond the 64 that fix
//    the key (distinct facts only: copies of one header count once), so chance cannot make it;
//  - for every key byte, of the distinct files whose every alternative constrains that byte, at
//    most 1 in kContradictionDivisor contradict the key (mislabelled, damaged, or hostile files);
//  - and no other candidate key passes the same tests (two keys that both pass: refused).
// Files are told apart by their content (head and size): identical copies count once. Types
// whose known bytes are optional (text, XML) may support a key but never contradict one.
//
// Pure: bytes in, verdict out. Fed the first bytes of each file (kSignatureHeadLength suffice).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/key_derivation.h"

inline constexpr int kConfirmationBits = 32;
inline constexpr std::size_t kContradictionDivisor = 20;  // at most 5% per key byte
// IsSettled waits for this many distinct informative files on every key byte.
inline constexpr std::size_t kSettledFilesPerKeyByte = 32;

class TKeySearch {
 public:
  // One encrypted file: its name (ending in the family's extension; the extension before it
  // names the type), its first bytes, its size. Files of types without entry are only counted.
  void AddSample(std::string_view encrypted_name, std::span<const std::uint8_t> head, std::uint64_t size);

  struct TEvidence {
    TDecryptionKey key{};
    std::vector<std::pair<std::string, std::size_t>> supporting_per_type;  // type name, distinct files
    std::vector<std::string> contradicting;  // names of the files the key contradicts
    int surplus_bits = 0;                    // confirming known bits beyond the 64 fixing the key
  };

  // The key once confirmed; std::nullopt while not (or when two keys pass). Costs a pass over
  // the files added, for each of a few dozen candidate keys.
  std::optional<TEvidence> Result() const;
  // True once the result holds with kSettledFilesPerKeyByte informative files on every key
  // byte, so a caller may stop reading more files. Re-evaluated as the file count doubles.
  bool IsSettled() const { return settled_; }

  std::size_t DistinctFiles() const { return samples_.size(); }

 private:
  struct TConstraint {  // one alternative on one file: holds iff ((key ^ need) & mask) == 0
    std::uint64_t need = 0;
    std::uint64_t mask = 0;
    std::uint64_t fact_group = 0;  // the alternative's plaintext facts, for counting distinct ones
    int bits = 0;
  };
  struct TSample {
    std::uint32_t name = 0;        // index into names_
    std::uint32_t type = 0;        // index into types_
    std::uint32_t first = 0;       // constraints_[first, first + count)
    std::uint32_t count = 0;
    std::uint8_t informative = 0;  // key bytes every alternative constrains (decisive types)
    bool decisive = true;
  };
  struct TScore;

  std::vector<std::uint64_t> Candidates() const;
  TScore Score(std::uint64_t key) const;
  int SurplusBits(std::uint64_t key) const;
  bool Viable(std::uint64_t key, const TScore& score) const;
  void Reconsider();

  std::vector<TSample> samples_;
  std::vector<TConstraint> constraints_;
  std::vector<std::string> names_;
  std::vector<std::string> types_;
  std::unordered_set<std::uint64_t> seen_;
  // fact group -> its facts (offset, value, mask packed), kept once per group
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> facts_;
  std::unordered_map<std::uint64_t, std::size_t> full_keys_;  // key -> distinct files fixing it alone
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> partial_keys_;  // (need, mask) -> files
  std::size_t next_reconsider_ = 16;
  bool settled_ = false;
};

// The key when this one encrypted file's own leading bytes confirm it by themselves (PNG,
// compound files, SQLite, ...); std::nullopt otherwise.
std::optional<TDecryptionKey> KeyFromSingleFile(std::string_view encrypted_name, std::span<const std::uint8_t> head,
                                                std::uint64_t size);

// The extensions whose encrypted files settle the key by themselves, for a message such as
// "an encrypted .png, .doc or .sqlite file": ".png, .bmp, ..., .doc or .sqlite".
std::string TypesThatWouldSettleIt();
