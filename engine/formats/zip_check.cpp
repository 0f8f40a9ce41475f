// The ZIP family (zip, jar, Office Open XML, OpenDocument, EPUB): the entries of the head, each
// inflated and held against its CRC-32; the end-of-central-directory record that ends the file;
// the central directory it points to, entry by entry, each held against the local header it
// names when that lies in the head.
#include "engine/formats/format_check.h"

#include <algorithm>

namespace restored_check {

namespace {

constexpr std::string_view kLocal{"PK\x03\x04", 4};
constexpr std::string_view kCentral{"PK\x01\x02", 4};
constexpr std::string_view kEnd{"PK\x05\x06", 4};
constexpr std::string_view kEnd64{"PK\x06\x06", 4};
constexpr std::string_view kLocator64{"PK\x06\x07", 4};
constexpr std::uint64_t kEndLength = 22;
constexpr unsigned kMaxEntries = 65536;

// The entries whose data lies wholly in the head, from the first local header on, each held
// against its CRC-32. A header that defers its sizes to a data descriptor ends the walk.
std::optional<std::string> CheckLocalEntries(const TKept& kept, std::uint64_t at, TFacts& facts) {
  for (unsigned entry = 0; entry < kMaxEntries && at + 30 <= kept.HeadLength(); ++entry) {
    if (!kept.Equals(at, kLocal)) break;
    if (entry > 0) facts.Fixed(at, 4);  // found where the sizes of the entry before put it
    const std::uint16_t flags = *kept.Le16(at + 6), method = *kept.Le16(at + 8);
    const std::uint32_t crc = *kept.Le32(at + 14), packed = *kept.Le32(at + 18), unpacked = *kept.Le32(at + 22);
    const std::uint64_t data = at + 30 + *kept.Le16(at + 26) + *kept.Le16(at + 28);
    if ((flags & 0x08) != 0 || packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF) break;
    const std::uint64_t end = data + packed;
    if (end > kept.HeadLength()) break;
    const std::span<const std::uint8_t> bytes = *kept.Bytes(data, packed);
    const bool encrypted = (flags & 0x01) != 0;
    bool summed = false;
    if (!encrypted && method == 0) {
      if (packed != unpacked) return "entry " + std::to_string(entry + 1) + " is stored with two different sizes";
      if (Crc32(bytes) != crc) return "the CRC-32 of entry " + std::to_string(entry + 1) + " does not match its data";
      summed = true;
    } else if (!encrypted && method == 8) {
      const TInflated inflated = InflateRaw(bytes, std::uint64_t{unpacked} + 1);
      if (inflated.end != TInflateEnd::Ended || inflated.consumed != packed || inflated.length != unpacked)
        return "entry " + std::to_string(entry + 1) + " does not inflate to its size";
      if (inflated.crc != crc) return "the CRC-32 of entry " + std::to_string(entry + 1) + " does not match its data";
      summed = true;
    }
    if (summed && unpacked > 0) {
      facts.Summed(data, packed);
      facts.Summed(at + 14, 4);
    } else if (summed) {
      facts.Fixed(at + 14, 4);  // the CRC-32 of nothing is zero
    }
    at = end;
  }
  return std::nullopt;
}

struct TDirectory {
  std::uint64_t offset = 0, size = 0, entries = 0;
  std::uint64_t end_record = 0;  // where the directory must end: the (zip64) end record
};

// The end-of-central-directory record: the last one whose comment length reaches the file's end.
std::optional<TDirectory> FindEnd(const TKept& kept, TFacts& facts) {
  const std::uint64_t size = kept.Size();
  if (size < kEndLength) return std::nullopt;
  const std::uint64_t lowest = size - kEndLength > 0xFFFF ? size - kEndLength - 0xFFFF : 0;
  for (std::uint64_t at = size - kEndLength + 1; at-- > lowest;) {
    if (!kept.Bytes(at, kEndLength) || !kept.Equals(at, kEnd)) continue;
    const auto comment = kept.Le16(at + 20);
    if (!comment || *comment != size - at - kEndLength) continue;
    facts.Fixed(at, 4);
    facts.Fixed(at + 20, 2);
    if (*kept.Le16(at + 4) == 0 && *kept.Le16(at + 6) == 0) facts.Fixed(at + 4, 4);  // one-disk archive
    TDirectory directory{*kept.Le32(at + 16), *kept.Le32(at + 12), *kept.Le16(at + 10), at};
    if (directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF || directory.entries == 0xFFFF) {
      if (at < 20 || !kept.Equals(at - 20, kLocator64)) return std::nullopt;
      facts.Fixed(at - 20, 4);
      const auto record = kept.Le64(at - 20 + 8);
      if (!record || !kept.Equals(*record, kEnd64)) return std::nullopt;
      facts.Fixed(*record, 4);
      const auto entries = kept.Le64(*record + 32), length = kept.Le64(*record + 40), offset = kept.Le64(*record + 48);
      if (!entries || !length || !offset) return std::nullopt;
      directory = {*offset, *length, *entries, *record};
    }
    return directory;
  }
  return std::nullopt;
}

// The central directory, where the end record points, as far as it was kept.
void CheckDirectory(const TKept& kept, const TDirectory& directory, TFacts& facts) {
  if (directory.offset > directory.end_record || directory.end_record - directory.offset != directory.size) return;
  std::uint64_t at = directory.offset;
  std::uint64_t count = 0;
  while (count < kMaxEntries && at < directory.end_record && kept.Equals(at, kCentral)) {
    const auto fixed = kept.Bytes(at, 46);
    if (!fixed) return;
    facts.Fixed(at, 4);
    const std::uint16_t name_length = *kept.Le16(at + 28);
    const std::uint64_t next = at + 46 + name_length + *kept.Le16(at + 30) + *kept.Le16(at + 32);
    const std::uint64_t local = *kept.Le32(at + 42);
    const auto name = kept.Bytes(at + 46, name_length);
    // The local header it names, when kept, repeats the name (and the CRC-32 unless deferred).
    // Two copies that lie at the same offset mod 8 meet the same key bytes and stay equal under
    // any key: only copies the key meets differently test it.
    const bool aligned = (at + 46) % 8 == (local + 30) % 8;
    if (name && !aligned && kept.Bytes(local, 30) && kept.Equals(local, kLocal) && kept.Le16(local + 26) == name_length) {
      const auto local_name = kept.Bytes(local + 30, name_length);
      if (local_name && std::equal(name->begin(), name->end(), local_name->begin(), local_name->end())) {
        facts.Fixed(at + 46, name_length);
        facts.Fixed(at + 42, 4);
        if ((*kept.Le16(local + 6) & 0x08) == 0 && (at + 16) % 8 != (local + 14) % 8 &&
            kept.Le32(local + 14) == kept.Le32(at + 16))
          facts.Fixed(at + 16, 4);
      }
    }
    at = next;
    ++count;
  }
  if (at == directory.end_record && count == directory.entries && kept.Equals(directory.end_record, kEnd))
    facts.Fixed(directory.end_record + 8, 8);  // the counts and the size the walk confirmed
}

}  // namespace

TFormatResult CheckZip(const TKept& kept) {
  if (kept.Size() < kEndLength) return TooShortForType();
  TFormatResult result;
  std::uint64_t first = 0;
  if (kept.Equals(0, std::string_view("PK\x07\x08PK\x03\x04", 8)) || kept.Equals(0, std::string_view("PK00PK\x03\x04", 8))) {
    first = 4;  // a split or spanning marker before the first entry
    result.facts.Fixed(0, 4);
  }
  if (kept.Equals(first, kLocal)) {
    result.facts.Fixed(first, 4);
    if (auto broken = CheckLocalEntries(kept, first, result.facts)) return Contradiction(*broken);
  } else if (!(kept.Size() - kEndLength <= 0xFFFF && kept.Equals(0, kEnd))) {  // an empty archive
    return Contradiction("it does not begin with a ZIP entry");
  }
  if (const auto directory = FindEnd(kept, result.facts)) CheckDirectory(kept, *directory, result.facts);
  return result;
}

}  // namespace restored_check
