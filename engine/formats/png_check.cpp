// PNG: the signature, every chunk of the head whose CRC-32 (over its type and data) holds, and
// the IEND chunk that ends the file. The chunk lengths come from the data, so each chunk is
// walked only while it lies wholly in the kept head.
#include "engine/formats/format_check.h"

namespace restored_check {

namespace {
constexpr std::string_view kSignature{"\x89PNG\r\n\x1A\n", 8};
constexpr std::string_view kIend{"\0\0\0\0IEND\xAE\x42\x60\x82", 12};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;  // lengths past 2^31 - 1 are invalid
}  // namespace

TFormatResult CheckPng(const TKept& kept) {
  // The signature and a whole IHDR chunk: anything shorter cannot be told from noise.
  if (kept.Size() < 8 + 25) return TooShortForType();
  if (!kept.Equals(0, kSignature)) return Contradiction("it does not begin with the PNG signature");
  if (!kept.Equals(8, std::string_view("\0\0\0\x0DIHDR", 8)))
    return Contradiction("its first chunk is not a 13-byte IHDR chunk");
  TFormatResult result;
  result.facts.Fixed(0, 16);
  std::uint64_t at = 8;
  while (at + 12 <= kept.HeadLength()) {
    const std::uint32_t length = *kept.Be32(at);
    if (length > kMaxChunkLength) return Contradiction("a chunk length in its head is past the PNG limit");
    const auto chunk = kept.Bytes(at + 4, std::uint64_t{length} + 4);
    const auto stored = kept.Be32(at + 8 + length);
    if (!chunk || !stored || at + 12 + length > kept.HeadLength()) break;
    if (Crc32(*chunk) != *stored)
      return Contradiction("the CRC-32 of the chunk at offset " + std::to_string(at) + " does not match its data");
    result.facts.Summed(at + 4, std::uint64_t{length} + 8);
    const bool end = kept.Equals(at + 4, "IEND");
    at += 12 + std::uint64_t{length};
    if (end) break;
  }
  // IEND closes every PNG; data after it (a few writers append some) only loses this fact.
  if (kept.Size() >= 8 + 25 + 12 && kept.Equals(kept.Size() - 12, kIend)) result.facts.Fixed(kept.Size() - 12, 12);
  return result;
}

}  // namespace restored_check
