// The first bytes of an open file, and its two ends, for the checks and the key search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_system.h"

// Up to `limit` bytes from the file's current position (fewer only at its end), gathered across
// short reads; std::nullopt on a read error.
std::optional<std::vector<std::uint8_t>> ReadFileHead(platform::File& file, std::size_t limit);

// The first min(size, head_limit) bytes and the last bytes up to tail_limit that the head does
// not already hold (so head and tail never overlap; the tail is empty for a short file), for a
// file of `size` bytes (its size when opened), each by positioned reads: where the file's
// position stands does not matter, and it is left there. std::nullopt on a read error, or when
// the file has become shorter than `size` meanwhile (its ends would not be one file's ends).
struct TFileEnds {
  std::vector<std::uint8_t> head, tail;
  std::uint64_t size = 0;
};
std::optional<TFileEnds> ReadFileEnds(platform::File& file, std::uint64_t size, std::size_t head_limit,
                                      std::size_t tail_limit);
