// Small text helpers of the decrypter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program.h"

// Two upper-case hexadecimal digits per byte, high digit first, for bytes 0 to `last_index`.
std::string BytesToHex(const std::uint8_t* first, std::int32_t last_index);

// The bytes of a text of hexadecimal digit pairs (either case); std::nullopt for any other text.
std::optional<std::string> HexToBytes(std::string_view text);

// `text` with its first `token` replaced by `value` (the texts' placeholders: "%s", "%key%").
std::string FillIn(std::string_view text, std::string_view token, std::string_view value);

// A program's version as people read it: "2.1.0.7", with " [Beta]" after it for a pre-release.
std::string VersionText(const platform::FileVersion& version);

// `name` as it may be shown in a log line, a message or a terminal: every control character
// (bytes below 0x20, 0x7F, the C1 controls U+0080 to U+009F) and the line and paragraph
// separators U+2028 and U+2029 become "?", so no name can start a line of its own or steer a
// terminal. Bytes 0x80 to 0x9F that are not part of a UTF-8 character become "?" as well, and
// so does every such byte where the shown text is not UTF-8 (platform::ShownTextIsUtf8; `utf8`
// says it for the second form): in a one-byte character set they are the C1 controls. The name
// itself is never changed on disk.
std::string PrintableName(std::string_view name);
std::string PrintableName(std::string_view name, bool utf8);
