// The table behind file_signatures.h: per type, its extensions and the alternatives of known
// bytes, written as pieces (a run of bytes at an offset, under one mask) and at most one
// little-endian 32-bit field derived from the file's size. Internal to the engine.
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
