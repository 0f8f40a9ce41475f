// 7z: the signature; the start header's CRC-32 over the offset, size and CRC-32 of the next
// header; and that next header, held against its CRC-32 when it was kept.
#include "engine/formats/format_check.h"

namespace restored_check {

TFormatResult CheckSevenZip(const TKept& kept) {
  if (kept.Size() < 32) return TooShortForType();  // the signature header
  if (!kept.Equals(0, "7z\xBC\xAF\x27\x1C")) return Contradiction("it does not begin with the 7z signature");
  if (Crc32(*kept.Bytes(12, 20)) != *kept.Le32(8)) return Contradiction("the CRC-32 of its start header does not match");
  TFormatResult result;
  result.facts.Fixed(0, 6);
  result.facts.Summed(8, 24);
  const std::uint64_t offset = *kept.Le64(12), length = *kept.Le64(20);
  if (offset > kept.Size() - 32 || length > kept.Size() - 32 - offset) return result;
  if (const auto next = kept.Bytes(32 + offset, length)) {
    if (Crc32(*next) != *kept.Le32(28)) return Contradiction("the CRC-32 of its next header does not match");
    result.facts.Summed(32 + offset, length);
  }
  return result;
}

}  // namespace restored_check
