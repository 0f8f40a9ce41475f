/*
 * Converts paths between UTF-16 and UTF-8 one code point at a time, with no shared state. Input
 * that does not decode becomes U+FFFD and the loop goes on, so neither direction reports a
 * failure.
 */
#include "platform/path_text.h"

#include "platform/utf8.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600, whose top ten bits give 0xD83D and low ten bits 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
}

}  // namespace

std::string PathFromText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The reverse of AppendUtf16: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(kReplacement, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::u16string TextFromPath(std::string_view path) {
  std::u16string out;
  out.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8SequenceAt(path, at, code);
    if (length == 0) {
      AppendUtf16(kReplacement, out);
      // One byte only, so decoding resumes at the very next byte and the loop still advances.
      ++at;
    } else {
      AppendUtf16(code, out);
      at += length;
    }
  }
  return out;
}

}  // namespace platform
