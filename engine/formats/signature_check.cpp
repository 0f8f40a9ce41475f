// Types checked by what they fix at their start alone: the checked pieces of the type's head
// facts (type_registry.h), of which a file of the type holds every one of one alternative. No
// size field, version or reserved byte is among them.
#include <algorithm>

#include "engine/formats/format_check.h"
#include "engine/type_registry.h"

namespace restored_check {

TFormatResult CheckSignature(const TKept& kept, const TFileType& type) {
  std::uint64_t shortest = UINT64_MAX;
  for (const THeadFacts& alternative : type.head) {
    std::uint64_t needed = 0;
    bool all = true;
    for (const TTypePiece& piece : alternative.pieces) {
      if (!piece.checked) continue;
      needed = std::max<std::uint64_t>(needed, piece.offset + piece.bytes.size());
      all = all && kept.Equals(piece.offset, piece.bytes);
    }
    shortest = std::min(shortest, needed);
    if (!all) continue;
    TFormatResult result;
    for (const TTypePiece& piece : alternative.pieces) {
      if (piece.checked) result.facts.Fixed(piece.offset, piece.bytes.size());
    }
    return result;
  }
  if (kept.Size() < shortest) return TooShortForType();
  return Contradiction("it does not begin as a " + std::string(type.checked_as) + " file does");
}

}  // namespace restored_check
