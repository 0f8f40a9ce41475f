/*
 * Reads a file's ends in two ways: one takes what sequential reads give until the limit or the
 * end, the other sizes both buffers from the given size and then needs positioned reads to fill
 * them completely.
 */
#include "engine/file_head.h"

#include <algorithm>

std::optional<std::vector<std::uint8_t>> ReadFileHead(platform::File& file, std::size_t limit) {
  std::vector<std::uint8_t> head(limit);
  std::size_t got = 0;
  while (got < limit) {
    const std::int64_t n = file.Read(head.data() + got, limit - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the zeros the buffer was created with beyond the bytes really read.
  head.resize(got);
  return head;
}

namespace {

// `length` bytes at `offset` through positioned reads, gathered across short reads; false on an
// error or when the file ends first.
bool ReadFully(platform::File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    const std::int64_t n = file.ReadAt(offset + got, buffer + got, length - got);
    // Zero ends the loop too: at the end of the file, asking again would never fill the rest.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<TFileEnds> ReadFileEnds(platform::File& file, std::uint64_t size, std::size_t head_limit,
                                      std::size_t tail_limit) {
  TFileEnds ends;
  ends.size = size;
  ends.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, head_limit)));
  // With size 100 and both limits 64, the head takes 64 bytes and the tail the remaining 36, read
  // from offset 64.
  ends.tail.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - ends.head.size(), tail_limit)));
  if (!ReadFully(file, 0, ends.head.data(), ends.head.size())) return std::nullopt;
  if (!ReadFully(file, size - ends.tail.size(), ends.tail.data(), ends.tail.size())) return std::nullopt;
  return ends;
}
