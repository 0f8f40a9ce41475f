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
  head.resize(got);
  return head;
}

std::optional<TFileEnds> ReadFileEnds(platform::File& file, std::uint64_t size, std::size_t head_limit,
                                      std::size_t tail_limit) {
  TFileEnds ends;
  ends.size = size;
  const auto head_length = static_cast<std::size_t>(std::min<std::uint64_t>(size, head_limit));
  auto head = ReadFileHead(file, head_length);
  if (!head || head->size() != head_length) return std::nullopt;
  ends.head = std::move(*head);
  const auto tail_length = static_cast<std::size_t>(std::min<std::uint64_t>(size - head_length, tail_limit));
  ends.tail.resize(tail_length);
  std::size_t got = 0;
  while (got < tail_length) {
    const std::int64_t n = file.ReadAt(size - tail_length + got, ends.tail.data() + got, tail_length - got);
    if (n <= 0) return std::nullopt;  // an error, or the file is shorter than it was
    got += static_cast<std::size_t>(n);
  }
  return ends;
}
