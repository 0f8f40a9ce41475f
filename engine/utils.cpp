#include "engine/utils.h"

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

std::string PrintableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('?');
    } else if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      shown.push_back('?');
      ++i;
    } else if (byte == 0xE2 && i + 2 < name.size() && name[i + 1] == '\x80' &&
               (name[i + 2] == '\xA8' || name[i + 2] == '\xA9')) {
      // U+2028 and U+2029: the window's log view and many editors start a new line there.
      shown.push_back('?');
      i += 2;
    } else {
      shown.push_back(name[i]);
    }
  }
  return shown;
}

std::string VersionText(const platform::FileVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.release) + "." + std::to_string(version.build);
  if (version.pre_release) text += " [Beta]";
  return text;
}
