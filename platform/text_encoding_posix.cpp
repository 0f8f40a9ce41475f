/*
 * Asks the C library for the locale's character set and encodes text by it: copied byte for byte,
 * or, for UTF-8, checked sequence by sequence.
 */
#include <langinfo.h>

#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace platform {

std::string SystemNarrowCharset() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
}

bool ShownTextIsUtf8() { return IsUtf8Charset(SystemNarrowCharset()); }

std::optional<NarrowEncoder> NarrowEncoder::ForCharset(const std::string& charset) {
  // Never std::nullopt here: a set other than UTF-8 gets the copying encoder.
  return NarrowEncoder(IsUtf8Charset(charset));
}

void NarrowEncoder::Encode(std::string_view text, std::string& out) const {
  if (!to_utf8_) {
    out.append(text);
    return;
  }
  while (!text.empty()) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8SequenceAt(text, 0, code);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      // Dropping one byte lets decoding resume at the next: E2 82 41 gives U+FFFD twice, then "A".
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
}

}  // namespace platform
