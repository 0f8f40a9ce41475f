#include "app/cli/json_text.h"

#include <cstdint>

#include "platform/utf8.h"

namespace {

void AppendEscape(std::string& out, std::uint32_t code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u00";
  out += kDigits[(code >> 4) & 0xF];
  out += kDigits[code & 0xF];
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        AppendEscape(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = platform::Utf8SequenceAt(bytes, i, code);
    if (length == 0) {
      AppendEscape(out, c);  // not UTF-8: the byte's own value
      ++i;
    } else if (code <= 0x9F) {
      AppendEscape(out, code);  // a C1 control
      i += length;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}
