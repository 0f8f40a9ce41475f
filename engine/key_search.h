// Learning the key from encrypted files alone, through the bytes their types fix at their start
// and at their end (PNG's IEND, the ZIP family's end record, PDF's "startxref", JPEG's end
// marker), as a type registry declares them (type_registry.h), and through the structure those
// bytes point to.
//
// Each file proposes the keys its own hard known bytes fix (soft bytes, such as size fields and
// versions, propose nothing). A proposed key is judged on every file: decrypted with it, the
// file's head and end are held against its type's check (restored_check.h). A file *supports*
// a key when nothing contradicts the type and some key bytes are tested by two independent hard
// facts; it *contradicts* it when a hard fact fails. A key is *fully supported* by a group of
// files when, together, they test all 8 key bytes.
//
// The acceptance rule: the key fully supported by the most distinct files wins, unless another
// key is fully supported by a group of the files that contradict the winner that is sizeable (at
// least 1 in kRivalDivisor of the winner's), spread over more folders than the winner's, or owned
// by owners who own none of the winner's: the files of one owner cannot outvote those of
// another, nor one folder many. The same test is made within each owner's files: a key that one
// owner's files contradict, while another key is fully supported by that owner's files (and is
// not outweighed by that owner's own files behind the winner), is refused, whoever else's files
// join either group. The files that contradict the winner are named; a caller keeps them.
// Identical files (same size, head and end) of one owner count once. Nothing decides before every file is added; past kSampleBound distinct files
// a sample is kept that no one folder can fill.
//
// Pure: bytes in, verdict out.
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

#include "engine/file_signatures.h"
#include "engine/key_derivation.h"
#include "engine/restored_check.h"
#include "engine/type_registry.h"

// What the search reads of each file: its first and its last bytes (file_head.h ReadFileEnds).
inline constexpr std::size_t kSearchHeadLength = 2048;
inline constexpr std::size_t kSearchTailLength = 4096;
inline constexpr std::size_t kSampleBound = 16384;
inline constexpr std::size_t kRivalDivisor = 4;
// How many contradicting files a message names; the rest are counted.
inline constexpr std::size_t kNamedFilesCap = 20;

struct TKeySample {
  std::string_view name;    // the encrypted file's path, ending in the family's extension
  std::string_view owner;   // platform::FileStatus::owner; empty when unknown
  std::string_view folder;  // the folder that holds it
  std::span<const std::uint8_t> head, tail;  // ReadFileEnds: the tail follows or ends the file
  std::uint64_t size = 0;
};

class TKeySearch {
 public:
  // The search by the types of `types`, which must outlive it.
  explicit TKeySearch(const TTypeRegistry& types = KnownTypes()) : registry_(&types) {}

  // Files of types without entry or check are only counted.
  void Add(const TKeySample& sample);
  // A whole file's content (tests, single files): split into head and tail as read from disk.
  void AddContent(std::string_view name, std::span<const std::uint8_t> content, std::string_view owner = {},
                  std::string_view folder = {});

  struct TGroup {  // files behind one key
    TDecryptionKey key{};
    std::size_t files = 0;
    std::vector<std::string> owners;   // distinct, sorted
    std::vector<std::string> folders;  // distinct, sorted, at most kNamedFilesCap
  };
  struct TEvidence {
    TDecryptionKey key{};
    std::vector<std::pair<std::string, std::size_t>> supporting_per_type;  // type name, distinct files
    std::size_t supporting = 0;
    std::vector<std::string> contradicting;  // names of the files the key contradicts, copies included
  };
  struct TDecision {
    std::optional<TEvidence> evidence;  // the accepted key
    // Refused because two keys are each fully supported: the winner's group first.
    std::vector<TGroup> competing;
    bool competing_owners = false;  // the two groups have no owner in common
  };

  TDecision Decide() const;
  std::optional<TEvidence> Result() const { return Decide().evidence; }

  std::size_t DistinctFiles() const { return distinct_; }
  // Types of the files added that have a check, for the message on what would settle it.
  const std::vector<std::string>& TypesSeen() const { return types_; }

 private:
  struct TStored {
    std::uint32_t owner = 0, folder = 0, type = 0;
    const TFileType* file_type = nullptr;  // its entry in the registry
    std::string name, check_name;  // the encrypted file's, the output's (whose extension the check reads)
    std::vector<std::string> copies;  // names of identical files, which count once
    std::uint64_t identity = 0;  // the output's name, whose extension the check goes by
    std::vector<std::uint8_t> head, tail;
    std::uint64_t size = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> hard;  // (need, mask) per alternative
    std::vector<std::uint64_t> proposed;                        // full keys its own bytes fix
    std::vector<std::pair<std::uint64_t, std::uint64_t>> partial;  // (need, whole lanes)
  };
  struct TJudged;
  // What an alternative's hard bytes leave open: its hard bits, and the whole lanes known (from
  // the head alone, then with the end) that guesses may complete.
  struct TOpenKey {
    std::uint64_t need = 0, mask = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lanes;  // (need, whole lanes)
    const TKnownPlaintext* alternative = nullptr;
  };

  // The steps of Add: who the file is, what its hard bytes and end propose, what guesses do.
  static std::uint64_t IdentityOf(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                                  std::uint64_t size, std::string_view check_type, std::string_view owner);
  std::optional<TOpenKey> ProposeFromHardBytes(TStored& stored, const TKnownPlaintext& alternative) const;
  void ProposeFromEnd(TStored& stored, TOpenKey& open) const;
  void ProposeFromStatistics(TStored& stored, const std::vector<TOpenKey>& open) const;
  static std::vector<std::uint8_t> LaneGuesses(const TStored& stored, const TKnownPlaintext& alternative,
                                               std::size_t lane, const std::vector<std::uint8_t>& frequent,
                                               std::size_t count);
  static std::optional<std::uint8_t> EncryptedByte(const TStored& stored, std::uint64_t offset);
  static std::optional<std::pair<std::uint64_t, std::uint64_t>> Overlay(const TStored& stored, std::uint64_t need,
                                                                       std::uint64_t lanes, std::uint64_t at,
                                                                       std::string_view bytes);
  // The check of a file's kept ends decrypted with `key`.
  TRestoredCheck CheckUnder(const TStored& stored, std::uint64_t key) const;

  std::vector<std::uint64_t> Candidates() const;
  TJudged Judge(std::uint64_t key) const;
  std::optional<std::pair<std::vector<std::uint32_t>, bool>> RivalOfOneOwner(
      const TJudged& winner, const TJudged& rival, const std::unordered_set<std::uint32_t>& against_winner,
      const std::unordered_set<std::uint32_t>& against_rival) const;
  TGroup GroupOf(std::uint64_t key, const std::vector<std::uint32_t>& files) const;
  static std::uint32_t Intern(std::vector<std::string>& table, std::unordered_map<std::string, std::uint32_t>& index,
                              std::string_view text);
  void Keep(TStored stored);

  const TTypeRegistry* registry_;
  std::vector<TStored> stored_;
  std::vector<std::string> owners_, folders_, types_;
  std::unordered_map<std::string, std::uint32_t> owner_index_, folder_index_, type_index_;
  std::unordered_map<std::uint64_t, std::size_t> seen_;  // identity -> stored index (or kNotHeld)
  std::size_t distinct_ = 0;
  // The sample past kSampleBound: per folder, files seen and positions held.
  std::unordered_map<std::uint32_t, std::size_t> folder_seen_;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> folder_held_;
  std::uint64_t random_ = 0x9E3779B97F4A7C15ULL;
};

// The key when this one encrypted file's own head and end test every key byte (a PNG, a
// compound document, an SQLite database, most DOCX, XLSX, OpenDocument, EPUB, Ogg and PDF
// files); std::nullopt otherwise.
std::optional<TDecryptionKey> KeyFromSingleFile(std::string_view encrypted_name, std::span<const std::uint8_t> head,
                                                std::span<const std::uint8_t> tail, std::uint64_t size);

// The extensions whose encrypted files can settle the key by themselves (the registry's
// settles_alone) and are not among `seen` (type names as TypesSeen gives them), for a message
// such as "an encrypted .png or .pdf file": ".png, .docx, ... or .sqlite"; empty when every such
// type was seen.
std::string TypesThatWouldSettleIt(const std::vector<std::string>& seen = {},
                                   const TTypeRegistry& types = KnownTypes());
