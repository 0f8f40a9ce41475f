// libFuzzer target over TKeySearch: encrypted files as anyone may have planted them. An input is
// "EXTENSION\n" and the file's bytes (the seeds are real files so prefixed); the file is added
// whole and, split at its middle, as a second file of the same type whose head and end come from
// different places, so that end records and offsets pointing anywhere are tried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/key_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find('\n');
  if (line == std::string_view::npos || line > 16) return 0;
  const std::string name = "fuzzed." + std::string(input.substr(0, line)) + ".zonk";
  const std::span<const std::uint8_t> file(data + line + 1, size - line - 1);
  TKeySearch search;
  search.AddContent(name, file, "a", "/a/");
  const std::size_t half = file.size() / 2;
  const std::span<const std::uint8_t> head = file.first(std::min(half, kSearchHeadLength));
  const std::span<const std::uint8_t> tail = file.subspan(half).last(std::min(file.size() - half, kSearchTailLength));
  // A larger file than the bytes given: the gap between head and tail set by the input's last byte.
  const std::uint64_t gap = file.empty() ? 0 : std::uint64_t{file.back()} * 4099;
  if (head.size() == kSearchHeadLength) search.Add({"/b/second." + name, "b", "/b/", head, tail, head.size() + tail.size() + gap});
  const TKeySearch::TDecision decision = search.Decide();
  // What a caller relies on: a key, or two competing groups, or neither; never both.
  if (decision.evidence && !decision.competing.empty()) __builtin_trap();
  if (!decision.competing.empty() && decision.competing.size() != 2) __builtin_trap();
  return 0;
}
