// The table behind file_signatures.h: per type, its extensions and the alternatives of known
// bytes, written as pieces (a run of bytes at an offset, under one mask) and at most one
// little-endian 32-bit field derived from the file's size (always soft: writers get it wrong).
// Internal to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace signature_table {

enum class TSizeField {
  None,
  FileSize,           // the file's size (BMP)
  FileSizeLessEight,  // the size of a RIFF form: the file's size less its 8-byte chunk header
};

struct TPiece {
  std::uint32_t offset = 0;
  std::string bytes;
  std::uint8_t mask = 0xFF;  // applies to every byte of the piece
  // Hard: a magic number or structure a wrong byte cannot meet in a real file of the type. Soft:
  // versions, reserved bits, flags and bytes writers usually but not always get right; they may
  // add weight to a key hard bytes fixed, never fix or contradict a key byte alone. A size field
  // is always soft.
  bool soft = false;
};

struct TAlternative {
  std::string_view name;
  std::vector<TPiece> pieces;
  TSizeField size_field = TSizeField::None;
  std::uint32_t size_offset = 0;
};

struct TEntry {
  std::string_view type;
  std::vector<std::string_view> extensions;
  bool absence_is_mismatch = true;
  std::vector<TAlternative> alternatives;
};

const std::vector<TEntry>& Table();

}  // namespace signature_table
