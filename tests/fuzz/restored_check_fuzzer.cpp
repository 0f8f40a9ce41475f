// libFuzzer target over CheckRestored: the bytes of a restored file as anyone may have planted
// them. An input is "EXTENSION\n" and the file's bytes (the seeds are real files so prefixed).
//
// Built with QD_FUZZ_GAP, the file is taken to be larger than what was kept: the input's first
// half is the head and its second half the tail, each padded to its full length, with a gap
// between them whose length the input's last byte sets, so that offsets pointing past, between
// and across the kept ends are tried.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/restored_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find('\n');
  if (line == std::string_view::npos || line > 16) return 0;
  const std::string name = "fuzzed." + std::string(input.substr(0, line));
  const std::span<const std::uint8_t> file(data + line + 1, size - line - 1);
#ifndef QD_FUZZ_GAP
  const std::size_t head = std::min(file.size(), kCheckHeadLength);
  const std::size_t tail = std::min(file.size(), kCheckTailLength);
  const TRestoredCheck check = CheckRestored(name, {file.first(head), file.last(tail), file.size()});
#else
  if (file.empty()) return 0;
  const std::size_t half = std::min(file.size() / 2, kCheckHeadLength);
  std::vector<std::uint8_t> head(kCheckHeadLength, 0), tail(kCheckTailLength, 0);
  std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(half), head.begin());
  const std::size_t rest = std::min(file.size() - half, kCheckTailLength);
  std::copy(file.end() - static_cast<std::ptrdiff_t>(rest), file.end(), tail.end() - static_cast<std::ptrdiff_t>(rest));
  const std::uint64_t gap = std::uint64_t{file.back()} * 4099;
  const TRestoredCheck check = CheckRestored(name, {head, tail, kCheckHeadLength + kCheckTailLength + gap});
#endif
  // What a caller relies on: a verdict in range and a reason for every mismatch.
  if (check.verdict == TRestoredVerdict::Mismatch && check.reason.empty()) __builtin_trap();
  if (check.verdict == TRestoredVerdict::Verified && check.key_bytes_tested != 0xFF) __builtin_trap();
  return 0;
}
