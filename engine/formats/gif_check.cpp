// GIF: the signature and version; the blocks of the stream (extensions, images and their
// sub-blocks), each found where the lengths before it put it, counted only when the walk ends
// on the trailer as the file's last byte or runs to the end of the head.
#include "engine/formats/format_check.h"

namespace restored_check {

namespace {

// Sub-blocks from `at` up to their zero terminator; the offset past it.
std::optional<std::uint64_t> SkipSubBlocks(const TKept& kept, std::uint64_t at, TFacts& facts) {
  for (unsigned n = 0; n < 1U << 20; ++n) {
    const auto length = kept.U8(at);
    if (!length || at >= kept.HeadLength()) return std::nullopt;
    if (*length == 0) {
      facts.Fixed(at, 1);
      return at + 1;
    }
    at += 1 + std::uint64_t{*length};
  }
  return std::nullopt;
}

}  // namespace

TFormatResult CheckGif(const TKept& kept) {
  if (kept.Size() < 14) return TooShortForType();  // header, screen descriptor, trailer
  if (!kept.Equals(0, "GIF87a") && !kept.Equals(0, "GIF89a")) return Contradiction("it does not begin with GIF87a or GIF89a");
  TFormatResult result;
  result.facts.Fixed(0, 6);
  const std::uint8_t screen_flags = *kept.U8(10);
  std::uint64_t at = 13;
  if ((screen_flags & 0x80) != 0) at += 3ULL << ((screen_flags & 0x07) + 1);
  TFacts walked;
  bool counted = false;
  // A walk that leaves the head of a longer file may still be sound; one that runs past the
  // end of a file kept whole is not.
  const bool partial = kept.HeadLength() < kept.Size();
  for (unsigned block = 0; block < 1U << 16; ++block) {
    const auto introducer = kept.U8(at);
    if (!introducer || at >= kept.HeadLength()) {
      counted = partial;  // the head ended inside well-formed blocks
      break;
    }
    if (*introducer == 0x3B) {
      counted = at + 1 == kept.Size();
      if (counted) walked.Fixed(at, 1);
      break;
    }
    std::optional<std::uint64_t> next;
    if (*introducer == 0x21) {
      if (kept.Equals(at + 1, "\xF9\x04")) walked.Fixed(at + 1, 2);  // graphic control: fixed size
      next = SkipSubBlocks(kept, at + 2, walked);
    } else if (*introducer == 0x2C) {
      const auto flags = kept.U8(at + 9);
      if (!flags) break;
      std::uint64_t data = at + 10;
      if ((*flags & 0x80) != 0) data += 3ULL << ((*flags & 0x07) + 1);
      next = SkipSubBlocks(kept, data + 1, walked);  // past the LZW minimum code size
    } else {
      break;
    }
    if (!next) {
      counted = partial;  // the sub-blocks ran past the head
      break;
    }
    walked.Fixed(at, 1);
    at = *next;
  }
  if (counted) result.facts.Add(walked);
  return result;
}

}  // namespace restored_check
