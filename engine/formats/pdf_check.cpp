// PDF: "%PDF-" at the start; the Flate streams of the head, each whole with its Adler-32; at the
// end "startxref", the offset after it and "%%EOF"; the cross-reference that offset points to
// (a table: "xref", its entries and "trailer"; or a cross-reference stream), and the objects the
// table's entries point to, each found as "N G obj" where it says.
#include "engine/formats/format_check.h"

#include <algorithm>

namespace restored_check {

namespace {

constexpr std::uint64_t kEndWindow = 1024;  // "%%EOF" is looked for in the last KiB
constexpr unsigned kMaxStreams = 8;
constexpr unsigned kMaxEntries = 256;
constexpr std::uint64_t kInflateLimit = 4 * 1024 * 1024;

bool IsSpace(std::uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::uint64_t SkipSpace(const TKept& kept, std::uint64_t at, std::uint64_t limit = 256) {
  for (std::uint64_t n = 0; n < limit; ++n, ++at) {
    const auto c = kept.U8(at);
    if (!c || !IsSpace(*c)) break;
  }
  return at;
}

// A decimal number of at most 18 digits at `at`; moves `at` past it.
std::optional<std::uint64_t> Number(const TKept& kept, std::uint64_t& at) {
  std::uint64_t value = 0;
  unsigned digits = 0;
  for (; digits < 18; ++digits, ++at) {
    const auto c = kept.U8(at);
    if (!c || !IsDigit(*c)) break;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  if (digits == 0 || digits == 18) return std::nullopt;
  return value;
}

// A zlib stream right after the "stream" keyword at `at` (and its end of line), whole in the
// kept bytes: the range it proves.
void CheckStream(const TKept& kept, std::uint64_t at, TFacts& facts) {
  std::uint64_t data = at + 6;
  if (kept.Equals(data, "\r\n")) {
    data += 2;
  } else if (kept.Equals(data, "\n")) {
    data += 1;
  } else {
    return;
  }
  const auto first = kept.U8(data);
  if (!first || (*first & 0x0F) != 8) return;  // not a Flate stream (or another filter)
  const std::uint64_t end = data < kept.HeadLength() ? kept.HeadLength() : kept.Size();
  const auto bytes = kept.Bytes(data, end - data);
  if (!bytes) return;
  const TInflated inflated = InflateZlib(*bytes, kInflateLimit);
  if (inflated.end == TInflateEnd::Ended) facts.Summed(data, inflated.consumed);
}

void CheckHeadStreams(const TKept& kept, TFacts& facts) {
  std::uint64_t from = 0;
  for (unsigned n = 0; n < kMaxStreams; ++n) {
    const auto at = kept.FindFirst("stream", from, kept.HeadLength());
    if (!at) return;
    if (*at < 3 || !kept.Equals(*at - 3, "end")) CheckStream(kept, *at, facts);
    from = *at + 6;
  }
}

// "N G obj" at `at`, for object `number` when given.
std::optional<std::uint64_t> ObjectHeader(const TKept& kept, std::uint64_t at, std::optional<std::uint64_t> number) {
  std::uint64_t cursor = at;
  const auto n = Number(kept, cursor);
  if (!n || (number && *n != *number)) return std::nullopt;
  const std::uint64_t generation_at = SkipSpace(kept, cursor);
  if (generation_at == cursor) return std::nullopt;
  cursor = generation_at;
  if (!Number(kept, cursor)) return std::nullopt;
  const std::uint64_t keyword = SkipSpace(kept, cursor);
  if (keyword == cursor || !kept.Equals(keyword, "obj")) return std::nullopt;
  return keyword;
}

// A classic cross-reference table at `at` ("xref" already matched).
void CheckTable(const TKept& kept, std::uint64_t at, TFacts& facts) {
  facts.Fixed(at, 4);
  std::uint64_t cursor = SkipSpace(kept, at + 4);
  unsigned checked = 0;
  for (unsigned section = 0; section < 64; ++section) {
    const auto first = Number(kept, cursor);
    if (!first) break;
    const std::uint64_t count_at = SkipSpace(kept, cursor, 8);
    if (count_at == cursor) return;
    cursor = count_at;
    const auto count = Number(kept, cursor);
    if (!count) return;
    cursor = SkipSpace(kept, cursor, 8);
    for (std::uint64_t i = 0; i < *count; ++i, cursor += 20) {
      const auto entry = kept.Bytes(cursor, 20);
      if (!entry) return;
      if (checked >= kMaxEntries) continue;
      if ((*entry)[10] != ' ' || (*entry)[16] != ' ' || ((*entry)[17] != 'n' && (*entry)[17] != 'f')) return;
      ++checked;
      facts.Fixed(cursor + 10, 1);
      facts.Fixed(cursor + 16, 1);
      if ((*entry)[17] != 'n') continue;
      std::uint64_t digits = cursor;
      const auto offset = Number(kept, digits);
      if (!offset) return;
      if (const auto keyword = ObjectHeader(kept, *offset, *first + i)) facts.Fixed(*offset, *keyword + 3 - *offset);
    }
  }
  if (kept.Equals(cursor, "trailer")) facts.Fixed(cursor, 7);
}

// A cross-reference stream at `at`: "N G obj", a dictionary of /Type /XRef, its stream.
void CheckXrefStream(const TKept& kept, std::uint64_t at, TFacts& facts) {
  const auto keyword = ObjectHeader(kept, at, std::nullopt);
  if (!keyword) return;
  facts.Fixed(*keyword, 3);
  const auto type = kept.FindFirst("/XRef", *keyword, *keyword + 1024);
  if (!type) return;
  facts.Fixed(*type, 5);
  if (const auto stream = kept.FindFirst("stream", *type, *type + 4096)) CheckStream(kept, *stream, facts);
}

void CheckEnd(const TKept& kept, TFacts& facts) {
  const std::uint64_t size = kept.Size();
  const auto eof = kept.FindLast("%%EOF", size > kEndWindow ? size - kEndWindow : 0, size);
  if (!eof) return;
  facts.Fixed(*eof, 5);
  const auto startxref = kept.FindLast("startxref", *eof > 64 ? *eof - 64 : 0, *eof);
  if (!startxref) return;
  facts.Fixed(*startxref, 9);
  std::uint64_t cursor = SkipSpace(kept, *startxref + 9, 8);
  const auto offset = Number(kept, cursor);
  if (!offset || *offset >= *startxref) return;
  if (kept.Equals(*offset, "xref")) {
    CheckTable(kept, *offset, facts);
  } else {
    CheckXrefStream(kept, *offset, facts);
  }
}

}  // namespace

TFormatResult CheckPdf(const TKept& kept) {
  if (kept.Size() < 8) return TooShortForType();  // "%PDF-1.x" and no more
  if (!kept.Equals(0, "%PDF-")) return Contradiction("it does not begin with %PDF-");
  TFormatResult result;
  result.facts.Fixed(0, 5);
  CheckHeadStreams(kept, result.facts);
  CheckEnd(kept, result.facts);
  return result;
}

}  // namespace restored_check
