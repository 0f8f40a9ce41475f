// BMP: "BM", the high bytes of the info header's length (one of the known lengths, all below
// 256) and its plane count of 1. The file size field, the reserved words and the pixel offset
// are left alone: writers get them wrong (files one byte longer than their size field ship in
// Debian), so they can neither confirm nor refuse a key.
#include "engine/formats/format_check.h"

namespace restored_check {

TFormatResult CheckBmp(const TKept& kept) {
  if (kept.Size() < 26) return TooShortForType();  // file header and the smallest info header
  if (!kept.Equals(0, "BM")) return Contradiction("it does not begin with BM");
  TFormatResult result;
  result.facts.Fixed(0, 2);
  const std::uint32_t info = *kept.Le32(14);
  static constexpr std::uint32_t kInfoLengths[] = {12, 16, 40, 52, 56, 64, 108, 124};
  bool known = false;
  for (const std::uint32_t length : kInfoLengths) known = known || info == length;
  if (!known) return result;
  result.facts.Fixed(15, 3);
  const std::uint64_t planes = info == 12 ? 22 : 26;
  if (kept.Le16(planes) == 1) result.facts.Fixed(planes, 2);
  return result;
}

}  // namespace restored_check
