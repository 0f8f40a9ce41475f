#include "engine/utils.h"

#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string BytesToHex(const std::uint8_t* first, std::int32_t last_index) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (last_index < 0) return text;
  const auto count = static_cast<std::size_t>(last_index) + 1;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[first[i] >> 4]);
    text.push_back(kDigits[first[i] & 0x0F]);
  }
  return text;
}

std::optional<std::string> HexToBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string FillIn(std::string_view text, std::string_view token, std::string_view value) {
  const auto at = text.find(token);
  if (at == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size() + value.size());
  result.append(text.substr(0, at)).append(value).append(text.substr(at + token.size()));
  return result;
}

std::string PrintableName(std::string_view name) { return PrintableName(name, platform::ShownTextIsUtf8()); }

std::string PrintableName(std::string_view name, bool utf8) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    std::uint32_t code = byte;
    const std::size_t length = byte < 0x80 ? 1 : utf8 ? platform::Utf8SequenceAt(name, i, code) : 0;
    if (length == 0) {
      // A byte of a one-byte character set, or one that is no part of a UTF-8 character: in the
      // range 0x80-0x9F it is a C1 control (0x9B starts a control sequence on terminals that
      // take 8-bit controls), in the locale's set or in the terminal's.
      shown.push_back(byte <= 0x9F ? '?' : name[i]);
      ++i;
      continue;
    }
    // U+2028 and U+2029: the window's log view and many editors start a new line there.
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
    if (control) {
      shown.push_back('?');
    } else {
      shown.append(name.substr(i, length));
    }
    i += length;
  }
  return shown;
}

std::string VersionText(const platform::FileVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.release) + "." + std::to_string(version.build);
  if (version.pre_release) text += " [Beta]";
  return text;
}
