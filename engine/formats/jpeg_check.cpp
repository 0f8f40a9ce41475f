// JPEG: SOI and the marker of the first segment; the segments before the scan, each found where
// the length of the one before puts it (its 0xFF and, for APP0/APP1, the "JFIF"/"Exif"
// identifier and the TIFF header inside Exif); EOI at the end.
#include "engine/formats/format_check.h"

namespace restored_check {

TFormatResult CheckJpeg(const TKept& kept) {
  if (kept.Size() < 4) return TooShortForType();
  if (!kept.Equals(0, "\xFF\xD8\xFF")) return Contradiction("it does not begin with a JPEG start-of-image marker");
  TFormatResult result;
  result.facts.Fixed(0, 3);
  std::uint64_t at = 2;
  for (unsigned segment = 0; segment < 1024; ++segment) {
    std::uint64_t fill = 0;
    while (fill < 64 && kept.Equals(at + fill + 1, "\xFF")) ++fill;  // fill bytes before a marker
    const auto marker = kept.U8(at + fill + 1);
    if (!kept.Equals(at, "\xFF") || !marker || at + fill + 4 > kept.HeadLength()) break;
    if (segment > 0) result.facts.Fixed(at, 1);
    at += fill;
    if (*marker == 0xDA || *marker == 0xD9 || *marker == 0x00) break;  // the scan (or the end) begins
    if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD8)) {     // markers without a segment
      at += 2;
      continue;
    }
    const std::uint64_t length = (std::uint64_t{*kept.U8(at + 2)} << 8) | *kept.U8(at + 3);
    if (length < 2) break;
    if (*marker == 0xE0 && kept.Equals(at + 4, std::string_view("JFIF\0", 5))) result.facts.Fixed(at + 4, 5);
    if (*marker == 0xE1 && kept.Equals(at + 4, std::string_view("Exif\0\0", 6))) {
      result.facts.Fixed(at + 4, 6);
      if (kept.Equals(at + 10, std::string_view("II*\0", 4)) || kept.Equals(at + 10, std::string_view("MM\0*", 4)))
        result.facts.Fixed(at + 10, 4);
    }
    at += 2 + length;
  }
  if (kept.Size() >= 6 && kept.Equals(kept.Size() - 2, "\xFF\xD9")) result.facts.Fixed(kept.Size() - 2, 2);
  return result;
}

}  // namespace restored_check
