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

// A program's version as people read it: "2.1.0.7", with " [Beta]" after it for a pre-release.
std::string VersionText(const platform::FileVersion& version);

// `name` as it may be shown in a log line, a message or a terminal: every control character
// (bytes below 0x20, 0x7F, and the C1 controls U+0080 to U+009F in UTF-8) and the line and
// paragraph separators U+2028 and U+2029 become "?", so no name can start a line of its own or
// steer a terminal. The name itself is never changed on disk.
std::string PrintableName(std::string_view name);
