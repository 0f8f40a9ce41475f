#include "engine/restored_check.h"

#include <algorithm>
#include <optional>

#include "engine/formats/format_check.h"

namespace {

using restored_check::TFit;
using restored_check::TFormatResult;
using restored_check::TKept;

TFormatResult RunCheck(const TFileType& type, const TKept& kept) {
  if (type.check != nullptr) return type.check(kept);
  if (type.absence_is_mismatch) return restored_check::CheckSignature(kept, type);
  return TFormatResult{};  // text: nothing a text must hold
}

bool LeadHolds(const TContentLead& lead, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < lead.offset + lead.bytes.size()) return false;
  return std::equal(lead.bytes.begin(), lead.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(lead.offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool AnyLeadHolds(const TFileType& type, std::span<const std::uint8_t> bytes) {
  return std::any_of(type.leads.begin(), type.leads.end(),
                     [&](const TContentLead& lead) { return LeadHolds(lead, bytes); });
}

// Four hard bytes hold by chance once in 2^32: enough to say what a file is even when its facts
// test no key byte twice (a TIFF, an RTF).
constexpr unsigned kFactsToRecognise = 4;

// A known type other than the name's (checked as `checked_as`) that the content fits: its
// verdict, or std::nullopt when none fits. Only types with leads are tried, and a type counts
// only when it fits with at least kFactsToRecognise facts.
std::optional<TRestoredCheck> CheckAsContent(const TKept& kept, const TTypeRegistry& types,
                                             std::string_view checked_as) {
  for (const TFileType& content : types.Types()) {
    if (content.checked_as == checked_as || !AnyLeadHolds(content, kept.Head())) continue;
    const TFormatResult result = RunCheck(content, kept);
    if (result.fit != TFit::Fits || result.facts.Count() < kFactsToRecognise) continue;
    TRestoredCheck check;
    check.content_type = std::string(content.checked_as);
    check.key_bytes_tested = result.facts.Tested();
    check.verdict = check.key_bytes_tested == 0xFF ? TRestoredVerdict::Verified
                    : check.key_bytes_tested != 0  ? TRestoredVerdict::PartlyChecked
                                                   : TRestoredVerdict::Unchecked;
    return check;
  }
  return std::nullopt;
}

TRestoredCheck Check(std::string_view output_name, const TRestoredEnds& ends, std::uint64_t head_needed,
                     std::uint64_t tail_needed, const TTypeRegistry& types) {
  TRestoredCheck check;
  const TFileType* entry = types.ForName(output_name);
  if (entry == nullptr) return check;
  check.type = std::string(entry->checked_as);
  // The checks read fixed headers without asking for each byte: both ends must be all that was
  // asked for. Anything less was not kept as this unit's contract says and is not judged.
  if (ends.head.size() < std::min<std::uint64_t>(ends.size, head_needed) ||
      ends.tail.size() < std::min<std::uint64_t>(ends.size, tail_needed))
    return check;
  const TKept kept(ends);
  const TFormatResult result = RunCheck(*entry, kept);
  check.content_type = result.variant;
  switch (result.fit) {
    case TFit::TooShort:
      check.verdict = TRestoredVerdict::TooShort;
      return check;
    case TFit::Contradicts:
      if (auto content = CheckAsContent(kept, types, entry->checked_as)) {
        content->type = check.type;
        return *content;
      }
      check.verdict = TRestoredVerdict::Mismatch;
      check.reason = result.reason;
      return check;
    case TFit::Fits:
      break;
  }
  check.key_bytes_tested = result.facts.Tested();
  if (check.key_bytes_tested == 0xFF) {
    check.verdict = TRestoredVerdict::Verified;
  } else if (check.key_bytes_tested != 0) {
    check.verdict = TRestoredVerdict::PartlyChecked;
  }
  return check;
}

}  // namespace

bool MayBeAnotherType(std::string_view output_name, std::span<const std::uint8_t> first_bytes,
                      const TTypeRegistry& types) {
  const TFileType* entry = types.ForName(output_name);
  if (entry != nullptr && entry->variant_begins != nullptr && entry->variant_begins(first_bytes)) return true;
  return std::any_of(types.Types().begin(), types.Types().end(),
                     [&](const TFileType& content) { return AnyLeadHolds(content, first_bytes); });
}

TRestoredCheck CheckRestored(std::string_view output_name, const TRestoredEnds& ends, const TTypeRegistry& types) {
  return Check(output_name, ends, kCheckHeadLength, kCheckTailLength, types);
}

TRestoredCheck CheckRestoredEnds(std::string_view output_name, const TRestoredEnds& ends, const TTypeRegistry& types) {
  return Check(output_name, ends, kPartialHeadMinimum, 0, types);
}

std::string_view RestoredVerdictText(TRestoredVerdict verdict) {
  switch (verdict) {
    case TRestoredVerdict::Verified: return "verified";
    case TRestoredVerdict::PartlyChecked: return "partly checked";
    case TRestoredVerdict::Mismatch: return "mismatch";
    case TRestoredVerdict::Unchecked: return "unchecked";
    case TRestoredVerdict::TooShort: return "unchecked (too short)";
  }
  return "unchecked";
}

std::string KeyBytesText(std::uint8_t key_bytes) {
  std::string ranges;
  int count = 0;
  for (int p = 0; p < 8;) {
    if ((key_bytes >> p & 1) == 0) {
      ++p;
      continue;
    }
    int last = p;
    while (last + 1 < 8 && (key_bytes >> (last + 1) & 1) != 0) ++last;
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(p);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
    if (last > p) ranges.append("-").append(std::to_string(last));
    count += last - p + 1;
    p = last + 1;
  }
  if (count == 0) return "no key byte";
  std::string text(count == 1 ? "key byte " : "key bytes ");
  return text.append(ranges);
}
