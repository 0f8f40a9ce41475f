// The bytes a file's type fixes at known offsets of its head (type_registry.h), spelled out for
// one file: per alternative (versions, variants) of the type, each known byte's offset, value
// and mask (the bits of the byte the format fixes), with the bytes that follow from the file's
// size (BMP's file size at 2, RIFF's size less 8 at 4). Each known byte is hard (a magic number)
// or soft (size fields, versions, reserved bits: writers get them wrong), which the key search
// tells apart. Every known byte lies below kSignatureHeadLength.
//
// Pure: names and sizes in, bytes out; no file access.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/type_registry.h"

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

// The known plaintext a file of this name (its last extension) and size holds, by the type in
// `types`; std::nullopt for an extension without entry.
std::optional<TKnownPlaintextSet> KnownPlaintextFor(std::string_view output_name, std::uint64_t file_size,
                                                    const TTypeRegistry& types = KnownTypes());
