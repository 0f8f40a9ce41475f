// The check of a restored file: does what the key made of it hold the structure its type fixes,
// and which of the 8 key bytes did that structure test?
//
// A decryption keeps the first kCheckHeadLength and the last kCheckTailLength bytes of its
// output; the check reads nothing else. A key byte p (the bytes at offsets p, p + 8, ...) counts
// as tested when the restored data holds at least two independent hard facts on it: two bytes the
// type fixes at offsets the type or the file itself gives (signatures, records at the end, records
// an offset points to), or one range proven by a checksum (CRC-32, Adler-32). One fact alone is
// what a key search may have read the key from, so it proves nothing about that key. Size fields,
// versions and reserved bits are never facts: writers get them wrong.
//
// The content decides, not the name alone: a file whose bytes contradict its name's type but hold
// another known type (a PNG named .jpg) is judged as that type, so the right key never makes a
// mismatch of a mislabelled file. A mismatch means that no known type fits and hard facts of the
// name's type fail.
//
// The name's type, its check and the types a content is tried as come from a type registry
// (type_registry.h), the program's unless another is given.
//
// Pure: bytes in, verdict out; no file access. Every offset and length read from the data is
// bounded by the bytes that are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/type_registry.h"

inline constexpr std::size_t kCheckHeadLength = 64 * 1024;
inline constexpr std::size_t kCheckTailLength = 64 * 1024;

// What a decryption kept of its output: the first kCheckHeadLength bytes, the last
// kCheckTailLength bytes (they overlap or coincide for a short file), and the size. A head or
// tail shorter than those lengths is fine as long as it is all the file has at that end.
struct TRestoredEnds {
  std::span<const std::uint8_t> head, tail;
  std::uint64_t size = 0;
};

enum class TRestoredVerdict {
  Verified,       // every key byte tested, nothing contradicts the type
  PartlyChecked,  // some key bytes tested (key_bytes_tested), nothing contradicts the type
  Mismatch,       // a hard fact of the type does not hold: a wrong key, or not a file of the type
  Unchecked,      // no check for the extension, or a type without hard facts (text)
  TooShort,       // shorter than the facts its type needs, so it cannot be told either way
};

struct TRestoredCheck {
  TRestoredVerdict verdict = TRestoredVerdict::Unchecked;
  std::string type;                     // "PNG", "ZIP", ...; empty for an extension without check
  // The type the content was judged as when it is not the name's (a PNG named .jpg: "PNG"; a
  // raw zlib stream named .gz: "zlib"); empty when the content is of the name's type.
  std::string content_type;
  std::uint8_t key_bytes_tested = 0;    // bit p: key byte p (offset mod 8) tested by hard facts
  std::string reason;                   // Mismatch: what contradicts the type, in plain words
};

// The check of the name's type in `types` (the program's: KnownTypes()).
TRestoredCheck CheckRestored(std::string_view output_name, const TRestoredEnds& ends,
                             const TTypeRegistry& types = KnownTypes());

// The same check over shorter ends, as the key search reads them: the head must hold the first
// min(size, kPartialHeadMinimum) bytes (every fixed header a check reads without asking); facts
// in bytes not kept are simply not had, so fewer key bytes may be tested than with full ends.
inline constexpr std::size_t kPartialHeadMinimum = 2048;
TRestoredCheck CheckRestoredEnds(std::string_view output_name, const TRestoredEnds& ends,
                                 const TTypeRegistry& types = KnownTypes());

// "verified", "partly checked", "mismatch", "unchecked", "unchecked (too short)".
std::string_view RestoredVerdictText(TRestoredVerdict verdict);
// Every verdict, in the order above.
inline constexpr TRestoredVerdict kAllVerdicts[] = {TRestoredVerdict::Verified, TRestoredVerdict::PartlyChecked,
                                                    TRestoredVerdict::Mismatch, TRestoredVerdict::Unchecked,
                                                    TRestoredVerdict::TooShort};

// Whether the first bytes of a restored file (16 are enough) begin as a known type other than
// its name's may, or as a variant of its name's type that the type's signature does not cover
// (a bare zlib stream named .gz): a quick test that tells when a file whose name's signature
// failed needs the full check of its content at all.
bool MayBeAnotherType(std::string_view output_name, std::span<const std::uint8_t> first_bytes,
                      const TTypeRegistry& types = KnownTypes());

// The key bytes of a mask in words: "key bytes 0-3, 6", "key byte 5", "no key byte".
std::string KeyBytesText(std::uint8_t key_bytes);

