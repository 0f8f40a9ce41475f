// A key from plain text, which no check can prove: per key byte, the value that makes the most
// of the encrypted text files' bytes in that position valid text (printable ASCII, tab, line
// ends, or bytes of UTF-8 sequences). It is offered with its evidence, for a person to judge: how
// many files and bytes, the share of valid text per key position, and the first line of a few
// files decrypted with it. Nothing here makes the key proven; a caller that uses it must say so.
//
// Pure: bytes in, estimate out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/key_derivation.h"

// Bytes read of each text file, files kept for the sample lines, and the share of valid text
// every key position needs before a key is offered at all.
inline constexpr std::size_t kTextHeadLength = 4096;
inline constexpr std::size_t kTextSampleFiles = 5;
inline constexpr double kTextShareNeeded = 0.95;
// Bytes per key position below which no key is offered: too little text to tell.
inline constexpr std::size_t kTextBytesPerPosition = 64;

struct TTextKeyEstimate {
  TDecryptionKey key{};
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::array<double, 8> valid_share{};  // per key position, of the bytes decrypted with `key`
  std::vector<std::pair<std::string, std::string>> first_lines;  // file, its first line decrypted
};

class TTextKeySearch {
 public:
  // The first bytes of an encrypted text file (at most kTextHeadLength are used).
  void Add(std::string_view name, std::span<const std::uint8_t> head);
  // The key the text supports, or std::nullopt when some key position has too few bytes or no
  // value reaches kTextShareNeeded.
  std::optional<TTextKeyEstimate> Estimate() const;
  std::size_t Files() const { return files_; }

 private:
  std::array<std::array<std::uint64_t, 256>, 8> counts_{};
  std::size_t files_ = 0;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> samples_;
};

// Whether a byte may stand in text: printable ASCII, tab, line feed, carriage return, or a byte
// of a UTF-8 sequence (0x80 and above).
bool IsTextByte(std::uint8_t byte);

// Whether a restored file of this name is of a type whose bytes nothing fixes (text, XML): the
// files the text key is estimated from. Any other type's bytes need not look like text.
bool NamesTextType(std::string_view output_name);

// The first `count` lines of `encrypted` decrypted with `key` (fewer where the bytes end first),
// each cut at kFirstLineLength bytes, control characters and bytes past ASCII shown as '.': what
// a person reads to judge the key, never anything a terminal or a box would act on.
inline constexpr std::size_t kFirstLineLength = 80;
std::vector<std::string> DecryptedLines(std::span<const std::uint8_t> encrypted, const TDecryptionKey& key,
                                        std::size_t count);

// The share of valid text per key position in whole percent, key byte 0 first ("100% 99% ...").
std::string ValidShareText(const TTextKeyEstimate& estimate);
