// Ogg: the pages of the head, from the first on, each found where the one before ends and held
// against its CRC (Ogg's own: polynomial 04C11DB7, not reflected, so not zlib's); and the last
// page, found in the tail ending exactly at the file's end.
#include "engine/formats/format_check.h"

#include <array>

namespace restored_check {

namespace {

std::uint32_t OggCrc(std::span<const std::uint8_t> page) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000U) != 0 ? (r << 1) ^ 0x04C11DB7U : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];  // the CRC field counts as zero
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The length of the page at `at`, when its header and lacing values were kept.
std::optional<std::uint64_t> PageLength(const TKept& kept, std::uint64_t at) {
  const auto segments = kept.U8(at + 26);
  if (!segments) return std::nullopt;
  const auto lacing = kept.Bytes(at + 27, *segments);
  if (!lacing) return std::nullopt;
  std::uint64_t length = 27 + std::uint64_t{*segments};
  for (const std::uint8_t value : *lacing) length += value;
  return length;
}

// Whether the page at `at` holds its CRC; std::nullopt when it was not kept whole.
std::optional<bool> PageHolds(const TKept& kept, std::uint64_t at, std::uint64_t length) {
  const auto page = kept.Bytes(at, length);
  if (!page) return std::nullopt;
  return OggCrc(*page) == *kept.Le32(at + 22);
}

}  // namespace

TFormatResult CheckOgg(const TKept& kept) {
  if (kept.Size() < 28) return TooShortForType();  // one page header with one lacing value
  if (!kept.Equals(0, "OggS")) return Contradiction("it does not begin with an Ogg page");
  TFormatResult result;
  result.facts.Fixed(0, 4);
  std::uint64_t at = 0;
  for (unsigned page = 0; page < 4096 && at < kept.HeadLength(); ++page) {
    if (!kept.Equals(at, "OggS")) break;
    const auto length = PageLength(kept, at);
    if (!length) break;
    const auto holds = PageHolds(kept, at, *length);
    if (!holds || at + *length > kept.HeadLength()) break;
    if (!*holds) return Contradiction("the CRC of the Ogg page at offset " + std::to_string(at) + " does not match");
    result.facts.Summed(at, *length);
    at += *length;
  }
  // The last page: at most 27 + 255 + 255 * 255 bytes before the end.
  const std::uint64_t size = kept.Size();
  const std::uint64_t lowest = size > 65307 ? size - 65307 : 0;
  for (std::uint64_t from = size; from > lowest;) {
    const auto last = kept.FindLast("OggS", lowest, from);
    if (!last) break;
    const auto length = PageLength(kept, *last);
    if (length && *last + *length == size) {
      if (PageHolds(kept, *last, *length) == true) result.facts.Summed(*last, *length);
      break;
    }
    from = *last;
  }
  return result;
}

}  // namespace restored_check
