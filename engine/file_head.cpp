#include "engine/file_head.h"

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
