// The first bytes of an open file, for the signature check and the key search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_system.h"

// Up to `limit` bytes from the file's current position (fewer only at its end), gathered across
// short reads; std::nullopt on a read error.
std::optional<std::vector<std::uint8_t>> ReadFileHead(platform::File& file, std::size_t limit);
