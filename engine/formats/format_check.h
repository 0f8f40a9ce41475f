// What every format check shares: the kept bytes of a restored file addressed by their offsets in
// the file, the tally of hard facts per key byte, and zlib's CRC-32 and inflate.
//
// A format check reads only through TKept, which answers for a range only when every byte of it
// was kept, so no offset or length taken from the data can reach past what is there. A check is
// only handed ends kept in full (the first and last min(size, 64 KiB) bytes), so it may read the
// fixed header that its smallest size covers without asking byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/restored_check.h"

struct TFileType;

namespace restored_check {

class TKept {
 public:
  explicit TKept(const TRestoredEnds& ends);

  std::uint64_t Size() const { return size_; }
  // Bytes [offset, offset + length) when all of them were kept, in the head or in the tail.
  std::optional<std::span<const std::uint8_t>> Bytes(std::uint64_t offset, std::uint64_t length) const;
  bool Equals(std::uint64_t offset, std::string_view expected) const;
  std::optional<std::uint8_t> U8(std::uint64_t offset) const;
  std::optional<std::uint16_t> Le16(std::uint64_t offset) const;
  std::optional<std::uint32_t> Le32(std::uint64_t offset) const;
  std::optional<std::uint64_t> Le64(std::uint64_t offset) const;
  std::optional<std::uint32_t> Be32(std::uint64_t offset) const;
  std::uint64_t HeadLength() const { return head_.size(); }
  std::uint64_t TailOffset() const { return size_ - tail_.size(); }
  std::span<const std::uint8_t> Head() const { return head_; }
  std::span<const std::uint8_t> Tail() const { return tail_; }
  // Offset of the last occurrence of `needle` starting in [from, to), searched in the kept bytes.
  std::optional<std::uint64_t> FindLast(std::string_view needle, std::uint64_t from, std::uint64_t to) const;
  std::optional<std::uint64_t> FindFirst(std::string_view needle, std::uint64_t from, std::uint64_t to) const;

 private:
  std::span<const std::uint8_t> head_, tail_;
  std::uint64_t size_;
};

// Hard facts that held, counted per key byte (offset mod 8).
class TFacts {
 public:
  // `length` bytes at `offset` had the values the type fixes.
  void Fixed(std::uint64_t offset, std::uint64_t length);
  // The range [offset, offset + length) (checksum included) is proven by a checksum: a wrong key
  // byte anywhere in it breaks the sum but for a chance of 2^-32.
  void Summed(std::uint64_t offset, std::uint64_t length);
  void Add(const TFacts& other);
  // Key bytes with at least two facts.
  std::uint8_t Tested() const;
  // Facts counted over all key bytes.
  unsigned Count() const;

 private:
  std::array<unsigned, 8> count_{};
};

enum class TFit { Fits, Contradicts, TooShort };

struct TFormatResult {
  TFit fit = TFit::Fits;
  std::string reason;  // Contradicts: what does not hold
  TFacts facts;
  std::string variant;  // a variant checked under another name ("zlib" for a .gz file); usually empty
};

TFormatResult Contradiction(std::string reason);
TFormatResult TooShortForType();

std::uint32_t Crc32(std::span<const std::uint8_t> data);

// Inflating the kept bytes of a stream: Ended when the stream ended properly within them (for a
// zlib stream with a matching Adler-32), Broken when its data is invalid, Open when the bytes (or
// the output limit) ran out first, which says nothing either way.
enum class TInflateEnd { Ended, Broken, Open };
struct TInflated {
  TInflateEnd end = TInflateEnd::Open;
  std::uint64_t consumed = 0, length = 0;  // input taken and output made (Ended)
  std::uint32_t crc = 0;                    // CRC-32 of the output (Ended)
};
// The two bytes a zlib stream of deflate data begins with (RFC 1950): method 8, a window of at
// most 32 KiB, no preset dictionary (none can be had), and their check sum.
bool IsZlibHeader(std::span<const std::uint8_t> bytes);
// Raw deflate data (ZIP, gzip).
TInflated InflateRaw(std::span<const std::uint8_t> data, std::uint64_t output_limit);
// A zlib stream: header, deflate data, Adler-32 (PDF).
TInflated InflateZlib(std::span<const std::uint8_t> data, std::uint64_t output_limit);

// The checks, one per family of types (engine/formats/*_check.cpp).
TFormatResult CheckPng(const TKept& kept);
TFormatResult CheckZip(const TKept& kept);
TFormatResult CheckPdf(const TKept& kept);
TFormatResult CheckGzip(const TKept& kept);
TFormatResult CheckJpeg(const TKept& kept);
TFormatResult CheckGif(const TKept& kept);
TFormatResult CheckBmp(const TKept& kept);
TFormatResult CheckSqlite(const TKept& kept);
TFormatResult CheckCompoundFile(const TKept& kept);
TFormatResult CheckSevenZip(const TKept& kept);
TFormatResult CheckOgg(const TKept& kept);
// A type judged by its head facts alone (engine/formats/signature_check.cpp): the checked pieces
// of one alternative must hold.
TFormatResult CheckSignature(const TKept& kept, const TFileType& type);

}  // namespace restored_check
