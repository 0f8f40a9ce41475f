// The bytes file formats fix at known offsets, per type, keyed by a file name's last extension.
//
// One entry per type; an entry has one or more alternatives (versions, variants), each a set of
// known bytes: an offset, a value and a mask (the bits of the byte the format fixes). Some known
// bytes follow from the file's size (BMP's file size at 2, RIFF's size less 8 at 4). Each known
// byte is hard (a magic number) or soft (size fields, versions, reserved bits: writers get them
// wrong), which the key search tells apart. Every known
// byte lies below kSignatureHeadLength. An entry holds only what the format's own documentation
// makes mandatory, so a well-formed file of the type always matches one of its alternatives.
//
// Pure: bytes in, verdicts out; no file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TCheckVerdict {
  Verified,   // the head matches an alternative on every known byte it holds (at least one)
  Mismatch,   // the head (or the size) fits no alternative: this is not a file of the type
  Unchecked,  // no entry for the extension, too few bytes to tell, or a type whose known bytes
              // are optional (text, XML), which absence cannot disprove
};

struct TCheckResult {
  TCheckVerdict verdict = TCheckVerdict::Unchecked;
  // Verified: the alternative that matched ("PNG", "JPEG (Exif)"); Mismatch: the type's name;
  // Unchecked: the type's name, or empty for an extension without entry.
  std::string_view signature;
};

// Leading bytes a check needs; more are ignored.
inline constexpr std::size_t kSignatureHeadLength = 128;

struct TKnownByte {
  std::uint64_t offset = 0;
  std::uint8_t value = 0;
  std::uint8_t mask = 0xFF;  // bits the format fixes; value has no bits outside it
  // False for soft bytes (size fields, versions, reserved bits): writers get them wrong, so the
  // key search never fixes or contradicts a key byte by them alone.
  bool hard = true;
};

struct TKnownPlaintext {
  std::string_view name;  // the alternative, e.g. "JPEG (JFIF)"
  std::vector<TKnownByte> bytes;
};

struct TKnownPlaintextSet {
  std::string_view type;  // the entry, e.g. "JPEG"
  // False for types whose known bytes are optional (a text file without byte order mark): a
  // head matching no alternative then says nothing.
  bool absence_is_mismatch = true;
  // Alternatives a file of this size can be: those needing a byte at or past the size are left
  // out, so an empty list (with absence_is_mismatch) means no file of this size is of the type.
  std::vector<TKnownPlaintext> alternatives;
};


// The known plaintext a file of this name (its last extension) and size holds; std::nullopt for
// an extension without entry.
std::optional<TKnownPlaintextSet> KnownPlaintextFor(std::string_view output_name, std::uint64_t file_size);

// Holds the leading bytes of a restored file (`head`, any length; bytes past
// kSignatureHeadLength are not looked at) against the entry for its name's extension.
TCheckResult CheckRestoredFile(std::string_view output_name, std::span<const std::uint8_t> head,
                               std::uint64_t file_size);

// Every extension with an entry, in table order.
std::vector<std::string_view> KnownExtensions();
