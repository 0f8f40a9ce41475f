// Compound files (doc, xls, ppt, msg, msi): the signature, byte order mark, mini sector shift
// and mini stream cutoff; the sector shift that the major version fixes; and the root entry of
// the directory, in the sector the header points to, with its name "Root Entry" and its type.
#include "engine/formats/format_check.h"

namespace restored_check {

namespace {
constexpr std::string_view kSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kRootName{"R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0", 22};
}  // namespace

TFormatResult CheckCompoundFile(const TKept& kept) {
  if (kept.Size() < 512) return TooShortForType();  // the header sector
  if (!kept.Equals(0, kSignature)) return Contradiction("it does not begin with the compound file signature");
  if (!kept.Equals(28, "\xFE\xFF")) return Contradiction("its header has no FFFE byte order mark");
  if (!kept.Equals(32, std::string_view("\x06\0", 2)) || !kept.Equals(56, std::string_view("\0\x10\0\0", 4)))
    return Contradiction("its header's mini stream fields are not the fixed ones");
  TFormatResult result;
  result.facts.Fixed(0, 8);
  result.facts.Fixed(28, 2);
  result.facts.Fixed(32, 2);
  result.facts.Fixed(56, 4);
  const std::uint16_t major = *kept.Le16(26), shift = *kept.Le16(30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return result;
  result.facts.Fixed(30, 2);
  const std::uint32_t directory = *kept.Le32(48);
  if (directory >= 0xFFFFFFFA) return result;
  const std::uint64_t root = (std::uint64_t{directory} + 1) << shift;
  if (kept.Equals(root, kRootName) && kept.Equals(root + 64, std::string_view("\x16\0\x05", 3))) {
    result.facts.Fixed(root, kRootName.size());
    result.facts.Fixed(root + 64, 3);
  }
  return result;
}

}  // namespace restored_check
