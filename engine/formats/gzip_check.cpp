// gzip: ID1 ID2 and the deflate method; a file kept whole (it fits in the head) is inflated
// member by member and each member held against its CRC-32 and length; a longer one is inflated
// as far as its head goes, and data that cannot be inflated contradicts it. A bare zlib stream
// under a .gz name (real programs write them) is checked as that: its data must inflate, and a
// stream that ends in the bytes kept must match its Adler-32.
#include "engine/formats/format_check.h"

namespace restored_check {

namespace {

constexpr std::uint64_t kInflateLimit = 256 * 1024 * 1024;

// Where the deflate data of the member at `at` starts: past the optional fields its flags name.
std::optional<std::uint64_t> DataStart(const TKept& kept, std::uint64_t at) {
  const auto flags = kept.U8(at + 3);
  if (!flags) return std::nullopt;
  std::uint64_t cursor = at + 10;
  if ((*flags & 0x04) != 0) {  // FEXTRA
    const auto length = kept.Le16(cursor);
    if (!length) return std::nullopt;
    cursor += 2 + std::uint64_t{*length};
  }
  for (const std::uint8_t field : {std::uint8_t{0x08}, std::uint8_t{0x10}}) {  // FNAME, FCOMMENT
    if ((*flags & field) == 0) continue;
    for (;; ++cursor) {
      const auto c = kept.U8(cursor);
      if (!c) return std::nullopt;
      if (*c == 0) break;
    }
    ++cursor;
  }
  if ((*flags & 0x02) != 0) cursor += 2;  // FHCRC
  return cursor;
}

TFormatResult CheckZlib(const TKept& kept) {
  TFormatResult result;
  result.variant = "zlib";
  const TInflated inflated = InflateZlib(kept.Head(), kInflateLimit);
  const bool whole = kept.HeadLength() == kept.Size();
  if (inflated.end == TInflateEnd::Broken) return Contradiction("its zlib data does not inflate");
  if (inflated.end == TInflateEnd::Open) {
    if (whole && inflated.length <= kInflateLimit) return Contradiction("its zlib data ends before the stream does");
    result.facts.Fixed(0, 2);
    return result;
  }
  result.facts.Summed(0, inflated.consumed);
  return result;
}

}  // namespace

TFormatResult CheckGzip(const TKept& kept) {
  if (kept.Size() >= 8 && !kept.Equals(0, "\x1F\x8B") && IsZlibHeader(kept.Head())) return CheckZlib(kept);
  if (kept.Size() < 18) return TooShortForType();  // header and trailer of an empty member
  if (!kept.Equals(0, "\x1F\x8B\x08")) return Contradiction("it does not begin with a gzip header");
  TFormatResult result;
  result.facts.Fixed(0, 3);
  const bool whole = kept.HeadLength() == kept.Size();
  std::uint64_t at = 0;
  for (unsigned member = 0; member < 64 && at < kept.HeadLength(); ++member) {
    if (member > 0) {
      if (!kept.Equals(at, "\x1F\x8B\x08")) break;  // padding after the last member is allowed
      result.facts.Fixed(at, 3);
    }
    const auto data = DataStart(kept, at);
    if (!data || *data > kept.HeadLength()) break;
    const TInflated inflated = InflateRaw(kept.Head().subspan(static_cast<std::size_t>(*data)), kInflateLimit);
    if (inflated.end == TInflateEnd::Broken) return Contradiction("its compressed data does not inflate");
    if (inflated.end == TInflateEnd::Open) {
      if (whole && inflated.length <= kInflateLimit) return Contradiction("its compressed data ends before the stream does");
      break;
    }
    const std::uint64_t trailer = *data + inflated.consumed;
    const auto crc = kept.Le32(trailer), length = kept.Le32(trailer + 4);
    if (!crc || !length) {
      if (whole) return Contradiction("it ends inside a member's trailer");
      break;
    }
    if (*crc != inflated.crc) return Contradiction("the CRC-32 of its data does not match");
    if (*length != static_cast<std::uint32_t>(inflated.length)) return Contradiction("the length of its data does not match");
    result.facts.Summed(*data, inflated.consumed + 8);
    at = trailer + 8;
  }
  return result;
}

}  // namespace restored_check
