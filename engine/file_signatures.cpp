/*
 * Spells out a type's head alternatives as single known bytes for one file size. KnownPlaintextFor
 * finds the type by the output name and passes each alternative to Expand, which masks the values
 * and adds the size field. Alternatives that cannot fit the size are dropped, so a known type may
 * yield an empty list, unlike std::nullopt for an unknown name.
 */
#include "engine/file_signatures.h"

namespace {

// The alternative's known bytes for a file of `file_size`; std::nullopt when the file is too
// small to hold them or its size does not fit the size field.
std::optional<TKnownPlaintext> Expand(const THeadFacts& alternative, std::uint64_t file_size) {
  TKnownPlaintext known{alternative.name, {}};
  for (const auto& piece : alternative.pieces) {
    for (std::size_t i = 0; i < piece.bytes.size(); ++i) {
      const auto value = static_cast<std::uint8_t>(piece.bytes[i]);
      known.bytes.push_back({piece.offset + i, static_cast<std::uint8_t>(value & piece.mask), piece.mask, !piece.soft});
    }
  }
  if (alternative.size_field != TSizeField::None) {
    const std::uint64_t less = alternative.size_field == TSizeField::FileSizeLessEight ? 8 : 0;
    // The first test keeps the subtraction below from wrapping.
    if (file_size < less || file_size - less > 0xFFFFFFFFu) return std::nullopt;
    const std::uint64_t field = file_size - less;
    // Lowest byte first: a RIFF file of 1000 bytes has the field 992 (0x3E0), giving E0 03 00 00.
    for (std::uint64_t i = 0; i < 4; ++i) {
      known.bytes.push_back({alternative.size_offset + i, static_cast<std::uint8_t>(field >> (8 * i)), 0xFF, false});
    }
  }
  for (const TKnownByte& b : known.bytes) {
    if (b.offset >= file_size) return std::nullopt;
  }
  return known;
}

}  // namespace

std::optional<TKnownPlaintextSet> KnownPlaintextFor(std::string_view output_name, std::uint64_t file_size,
                                                    const TTypeRegistry& types) {
  const TFileType* entry = types.ForName(output_name);
  if (entry == nullptr) return std::nullopt;
  TKnownPlaintextSet set{entry->name, entry->absence_is_mismatch, {}};
  for (const THeadFacts& alternative : entry->head) {
    if (auto known = Expand(alternative, file_size)) set.alternatives.push_back(std::move(*known));
  }
  return set;
}
