// Small text helpers of the decrypter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Two upper-case hexadecimal digits per byte, high digit first, for bytes 0 to `last_index`.
std::string BytesToHex(const std::uint8_t* first, std::int32_t last_index);

// The bytes of a text of hexadecimal digit pairs (either case); std::nullopt for any other text.
std::optional<std::string> HexToBytes(std::string_view text);
