// Everything the program knows about a file type, declared once per type: its names (the
// extensions an output carries), the bytes it fixes at its start (hard and soft), the bytes it
// fixes at its end, the check unit that judges a restored file of it, the bytes by which its
// content is recognised under another name, and whether one file of it can settle a key alone.
//
// Every user of type knowledge reads a registry and nothing else: the check of a restored file
// (restored_check.h) and the type names it gives the report, the known plaintext of a head
// (file_signatures.h), the key search (key_search.h), the message naming the types that would
// settle a key, and the walk that picks the files the search reads. The program's types are
// KnownTypes() (engine/known_types.cpp); a test may build a registry of its own and hand it to
// each of them. Adding a type is one entry in engine/known_types.cpp and, when no existing unit
// fits, one check unit (engine/formats/*_check.cpp).
//
// The order of the entries is the order in which a content that fails its name's type is tried
// as another. It decides only where one content could fit two types: the RIFF forms (WebP,
// WAV, AVI), PSD and PSB, and ISO media, whose "ftyp" at offset 4 lies in fields of BMP, TIFF,
// JPEG and the RIFF forms (tried before it) and of ZIP, RTF, gzip and PST (tried after it). It
// is also the order in which the types that settle a key alone are named.
//
// An extension belongs to one entry; a registry refuses (throws std::invalid_argument) an entry
// whose extension another holds, and head facts past kSignatureHeadLength.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace restored_check {
class TKept;
struct TFormatResult;
}  // namespace restored_check

// Leading bytes head facts may lie in; more are never asked for.
inline constexpr std::size_t kSignatureHeadLength = 128;

// A run of bytes the type fixes at an offset, under one mask (it applies to every byte).
struct TTypePiece {
  std::uint32_t offset = 0;
  std::string bytes;
  std::uint8_t mask = 0xFF;
  // Hard: a magic number or structure a wrong byte cannot meet in a real file of the type; it
  // fixes key bytes in the search. Soft: versions, reserved bits, flags and bytes writers
  // usually but not always get right; they may add weight to a key hard bytes fixed, never fix
  // or contradict a key byte alone. A size field is always soft.
  bool soft = false;
  // For a type whose check is its head facts (TFileType::check empty): whether the check counts
  // the piece as a fact and refuses a file without it. Hard pieces are counted unless said
  // otherwise.
  bool checked = true;
};

enum class TSizeField {
  None,
  FileSize,           // the file's size (BMP)
  FileSizeLessEight,  // the size of a RIFF form: the file's size less its 8-byte chunk header
};

// One alternative (a version, a variant) of a type's head: a file of the type matches one.
struct THeadFacts {
  std::string_view name;  // "JPEG (Exif)"
  std::vector<TTypePiece> pieces;
  // At most one little-endian 32-bit field derived from the file's size (always soft).
  TSizeField size_field = TSizeField::None;
  std::uint32_t size_offset = 0;
};

// Bytes a type fixes at its end: at exactly `from_end` bytes before it, or (search) the last
// occurrence that starts within the last `from_end` bytes. They only propose keys; the check
// judges each.
struct TEndFact {
  std::string bytes;
  std::uint64_t from_end = 0;
  bool search = false;
};

// Bytes every file of the type begins with (at `offset`), by which a content that fails its
// name's type is tried as this one.
struct TContentLead {
  std::uint64_t offset = 0;
  std::string bytes;
};

using TCheckUnit = restored_check::TFormatResult (*)(const restored_check::TKept&);

struct TFileType {
  std::string_view name{};        // the head facts' type: "OpenDocument text"
  std::string_view checked_as{};  // the check's type, which the report names: "ZIP"
  std::vector<std::string_view> extensions{};  // lower case, without full stop
  // False for types whose head facts are optional (a text without byte order mark, XML without
  // declaration): a head matching no alternative then says nothing, and the check tests nothing.
  bool absence_is_mismatch = true;
  // Only what the format's own documentation makes mandatory, so that a well-formed file of the
  // type always matches one alternative.
  std::vector<THeadFacts> head{};
  std::vector<TEndFact> end{};
  // The check unit; empty: the check is the head facts' checked pieces (the first alternative
  // all of whose checked pieces hold), for a type with mandatory head facts.
  TCheckUnit check = nullptr;
  // Empty: its content is not recognised under another name (chance would begin it too often,
  // or another entry's leads recognise it).
  std::vector<TContentLead> leads{};
  // The first bytes of a variant of the type that its head facts do not cover (a bare zlib
  // stream named .gz), which the check still judges.
  bool (*variant_begins)(std::span<const std::uint8_t> first_bytes) = nullptr;
  // The extensions named when a message asks for a file that settles a key alone: one file of
  // the type gets a whole key proposed (by its head, its end or the guesses for the rest) and
  // its check tests every key byte. Empty: it cannot.
  std::vector<std::string_view> settles_alone{};
};

class TTypeRegistry {
 public:
  explicit TTypeRegistry(std::vector<TFileType> types);
  TTypeRegistry(const TTypeRegistry&) = delete;
  TTypeRegistry& operator=(const TTypeRegistry&) = delete;

  const std::vector<TFileType>& Types() const { return types_; }
  // The entry of an extension (lower case, as LastExtension gives it); nullptr when none.
  const TFileType* ForExtension(std::string_view extension) const;
  // The entry of an output name's last extension; nullptr when none.
  const TFileType* ForName(std::string_view output_name) const;

 private:
  std::vector<TFileType> types_;
  std::unordered_map<std::string_view, const TFileType*> by_extension_;
};

// The program's types.
const TTypeRegistry& KnownTypes();
