#include "engine/file_signatures.h"

#include <bit>

#include "engine/file_names.h"
#include "engine/file_signature_table.h"

namespace {

using signature_table::TAlternative;
using signature_table::TEntry;
using signature_table::TSizeField;

const TEntry* EntryFor(std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const TEntry& entry : signature_table::Table()) {
    for (const std::string_view e : entry.extensions) {
      if (e == extension) return &entry;
    }
  }
  return nullptr;
}

// The alternative's known bytes for a file of `file_size`; std::nullopt when the file is too
// small to hold them or its size does not fit the size field.
std::optional<TKnownPlaintext> Expand(const TAlternative& alternative, std::uint64_t file_size) {
  TKnownPlaintext known{alternative.name, {}};
  for (const auto& piece : alternative.pieces) {
    for (std::size_t i = 0; i < piece.bytes.size(); ++i) {
      const auto value = static_cast<std::uint8_t>(piece.bytes[i]);
      known.bytes.push_back({piece.offset + i, static_cast<std::uint8_t>(value & piece.mask), piece.mask, !piece.soft});
    }
  }
  if (alternative.size_field != TSizeField::None) {
    const std::uint64_t less = alternative.size_field == TSizeField::FileSizeLessEight ? 8 : 0;
    if (file_size < less || file_size - less > 0xFFFFFFFFu) return std::nullopt;
    const std::uint64_t field = file_size - less;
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

std::optional<TKnownPlaintextSet> KnownPlaintextFor(std::string_view output_name, std::uint64_t file_size) {
  const TEntry* entry = EntryFor(LastExtension(output_name));
  if (entry == nullptr) return std::nullopt;
  TKnownPlaintextSet set{entry->type, entry->absence_is_mismatch, {}};
  for (const TAlternative& alternative : entry->alternatives) {
    if (auto known = Expand(alternative, file_size)) set.alternatives.push_back(std::move(*known));
  }
  return set;
}

TCheckResult CheckRestoredFile(std::string_view output_name, std::span<const std::uint8_t> head,
                               std::uint64_t file_size) {
  const auto set = KnownPlaintextFor(output_name, file_size);
  if (!set) return {};
  if (head.size() > kSignatureHeadLength) head = head.first(kSignatureHeadLength);
  // The matching alternative that checked the most bits decides, so "JPEG (JFIF)" wins over the
  // plain "JPEG" it includes.
  const TKnownPlaintext* best = nullptr;
  int best_bits = 0;
  bool undecided = false;  // an alternative none of whose bytes the head holds
  for (const TKnownPlaintext& alternative : set->alternatives) {
    int bits = 0;
    bool matches = true;
    for (const TKnownByte& b : alternative.bytes) {
      if (b.offset >= head.size()) continue;
      if ((head[static_cast<std::size_t>(b.offset)] & b.mask) != b.value) {
        matches = false;
        break;
      }
      bits += std::popcount(b.mask);
    }
    if (!matches) continue;
    if (bits == 0) undecided = true;
    if (bits > best_bits) {
      best = &alternative;
      best_bits = bits;
    }
  }
  if (best != nullptr) return {TCheckVerdict::Verified, best->name};
  if (undecided || !set->absence_is_mismatch) return {TCheckVerdict::Unchecked, set->type};
  return {TCheckVerdict::Mismatch, set->type};
}

std::vector<std::string_view> KnownExtensions() {
  std::vector<std::string_view> extensions;
  for (const TEntry& entry : signature_table::Table()) {
    for (const std::string_view e : entry.extensions) extensions.push_back(e);
  }
  return extensions;
}
