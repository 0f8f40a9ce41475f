/*
 * Answers reads by file offset from a kept head and tail, tallies the facts that held per key
 * byte, and runs zlib over kept data. The typed readers and both searches go through TKept::Bytes,
 * so a range that was not kept yields std::nullopt or false instead of a wrong value. Format
 * checks collect facts in a TFormatResult; the small helpers build the results that end a check
 * early.
 */
#include "engine/formats/format_check.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <zlib.h>

namespace restored_check {

TKept::TKept(const TRestoredEnds& ends) : head_(ends.head), tail_(ends.tail), size_(ends.size) {
  // A caller's spans longer than the file or than what they stand for are cut to it, so the
  // offsets below stay true.
  if (head_.size() > size_) head_ = head_.first(static_cast<std::size_t>(size_));
  // The tail is cut at its front because it must end where the file ends; a longer one would also
  // make TailOffset wrap below zero.
  if (tail_.size() > size_) tail_ = tail_.last(static_cast<std::size_t>(size_));
}

std::optional<std::span<const std::uint8_t>> TKept::Bytes(std::uint64_t offset, std::uint64_t length) const {
  // Compared by subtraction, since offset + length could wrap for a length read from the data.
  if (offset > size_ || length > size_ - offset) return std::nullopt;
  if (offset + length <= head_.size()) return head_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  const std::uint64_t tail_offset = TailOffset();
  if (offset >= tail_offset)
    return tail_.subspan(static_cast<std::size_t>(offset - tail_offset), static_cast<std::size_t>(length));
  // A range that starts in the head and ends in the tail is refused even where the two meet: with
  // 60 head and 40 tail bytes of 100, four bytes at 58 lie in neither span.
  return std::nullopt;
}

bool TKept::Equals(std::uint64_t offset, std::string_view expected) const {
  const auto bytes = Bytes(offset, expected.size());
  return bytes && std::equal(bytes->begin(), bytes->end(), expected.begin(), expected.end(),
                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

std::optional<std::uint8_t> TKept::U8(std::uint64_t offset) const {
  const auto bytes = Bytes(offset, 1);
  if (!bytes) return std::nullopt;
  return (*bytes)[0];
}

namespace {
template <typename T>
std::optional<T> Little(const TKept& kept, std::uint64_t offset) {
  const auto bytes = kept.Bytes(offset, sizeof(T));
  if (!bytes) return std::nullopt;
  T value = 0;
  // Runs from the last byte down, so 34 12 becomes 0x12, then 0x1234.
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | (*bytes)[i]);
  return value;
}
}  // namespace

std::optional<std::uint16_t> TKept::Le16(std::uint64_t offset) const { return Little<std::uint16_t>(*this, offset); }
std::optional<std::uint32_t> TKept::Le32(std::uint64_t offset) const { return Little<std::uint32_t>(*this, offset); }
std::optional<std::uint64_t> TKept::Le64(std::uint64_t offset) const { return Little<std::uint64_t>(*this, offset); }

std::optional<std::uint32_t> TKept::Be32(std::uint64_t offset) const {
  const auto bytes = Bytes(offset, 4);
  if (!bytes) return std::nullopt;
  return static_cast<std::uint32_t>((*bytes)[0]) << 24 | static_cast<std::uint32_t>((*bytes)[1]) << 16 |
         static_cast<std::uint32_t>((*bytes)[2]) << 8 | (*bytes)[3];
}

std::optional<std::uint64_t> TKept::FindLast(std::string_view needle, std::uint64_t from, std::uint64_t to) const {
  to = std::min(to, size_);
  // The test comes before the decrement, so `to` is excluded, `from` is included and a `from` of 0
  // ends without wrapping. Only the start is bounded: a match may run past `to`.
  for (std::uint64_t at = to; at-- > from;)
    if (Equals(at, needle)) return at;
  return std::nullopt;
}

std::optional<std::uint64_t> TKept::FindFirst(std::string_view needle, std::uint64_t from, std::uint64_t to) const {
  to = std::min(to, size_);
  for (std::uint64_t at = from; at < to; ++at)
    if (Equals(at, needle)) return at;
  return std::nullopt;
}

void TFacts::Fixed(std::uint64_t offset, std::uint64_t length) {
  // Four bytes at offset 6 count once each for key bytes 6, 7, 0 and 1.
  for (std::uint64_t i = 0; i < length; ++i) ++count_[(offset + i) % 8];
}

void TFacts::Summed(std::uint64_t offset, std::uint64_t length) {
  // Eight consecutive offsets already reach every key byte, so a longer range adds no more. The
  // weight of 2 meets the threshold in Tested, so one checksum is enough where fixed bytes need
  // two.
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(length, 8); ++i) count_[(offset + i) % 8] += 2;
}

void TFacts::Add(const TFacts& other) {
  for (std::size_t p = 0; p < 8; ++p) count_[p] += other.count_[p];
}

std::uint8_t TFacts::Tested() const {
  std::uint8_t tested = 0;
  for (unsigned p = 0; p < 8; ++p)
    if (count_[p] >= 2) tested = static_cast<std::uint8_t>(tested | 1U << p);
  return tested;
}

unsigned TFacts::Count() const {
  unsigned count = 0;
  for (const unsigned c : count_) count += c;
  return count;
}

TFormatResult Contradiction(std::string reason) {
  TFormatResult result;
  result.fit = TFit::Contradicts;
  result.reason = std::move(reason);
  return result;
}

TFormatResult TooShortForType() {
  TFormatResult result;
  result.fit = TFit::TooShort;
  return result;
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!data.empty()) {
    // zlib takes its length as uInt, so longer data goes through in pieces.
    const std::size_t piece = std::min<std::size_t>(data.size(), std::numeric_limits<uInt>::max());
    crc = crc32(crc, data.data(), static_cast<uInt>(piece));
    data = data.subspan(piece);
  }
  return static_cast<std::uint32_t>(crc);
}

namespace {

TInflated RunInflate(std::span<const std::uint8_t> data, int window_bits, std::uint64_t output_limit) {
  TInflated result;
  // Input too long for avail_in stays Open, which is no verdict on the data.
  if (data.size() > std::numeric_limits<uInt>::max()) return result;
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) return result;
  // zlib's interface takes a non-const pointer but does not write through next_in.
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::vector<std::uint8_t> out(16 * 1024);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t got = out.size() - stream.avail_out;
    result.length += got;
    // Checked before the status, so a stream that ends beyond the limit is still Open.
    if (result.length > output_limit) break;
    crc = crc32(crc, out.data(), static_cast<uInt>(got));
    if (status == Z_STREAM_END) {
      result.end = TInflateEnd::Ended;
      result.consumed = data.size() - stream.avail_in;
      result.crc = static_cast<std::uint32_t>(crc);
      break;
    }
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR || status == Z_MEM_ERROR) {
      // Running out of memory says nothing about the data, so it must not count as Broken.
      result.end = status == Z_MEM_ERROR ? TInflateEnd::Open : TInflateEnd::Broken;
      break;
    }
    // Without this exit a truncated stream would loop forever; the result stays Open.
    if (status == Z_BUF_ERROR || (got == 0 && stream.avail_in == 0)) break;  // the kept bytes ran out
  }
  inflateEnd(&stream);
  return result;
}

}  // namespace

bool IsZlibHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  const unsigned cmf = bytes[0], flg = bytes[1];
  // For 78 9C the method is 8, the window code 7, bit 5 of 9C is clear, and 0x789C = 30876 = 31 *
  // 996.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0;
}

TInflated InflateRaw(std::span<const std::uint8_t> data, std::uint64_t output_limit) {
  // Negative window bits tell zlib to expect no header or trailing checksum, so a caller has to
  // compare the returned crc itself.
  return RunInflate(data, -15, output_limit);
}

TInflated InflateZlib(std::span<const std::uint8_t> data, std::uint64_t output_limit) {
  return RunInflate(data, 15, output_limit);
}

}  // namespace restored_check
