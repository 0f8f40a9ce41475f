#include "engine/restored_check.h"

#include <algorithm>
#include <optional>

#include "engine/file_names.h"
#include "engine/formats/format_check.h"

namespace {

using restored_check::TFit;
using restored_check::TFormatResult;
using restored_check::TKept;

enum class TFamily { Png, Zip, Pdf, Gzip, Jpeg, Gif, Bmp, Sqlite, CompoundFile, SevenZip, Ogg, Signature, Text };

struct TExtensionCheck {
  std::string_view extension, type;
  TFamily family;
};

constexpr TExtensionCheck kChecks[] = {
    {"png", "PNG", TFamily::Png},
    {"jpg", "JPEG", TFamily::Jpeg}, {"jpeg", "JPEG", TFamily::Jpeg}, {"jpe", "JPEG", TFamily::Jpeg},
    {"jfif", "JPEG", TFamily::Jpeg},
    {"gif", "GIF", TFamily::Gif},
    {"bmp", "BMP", TFamily::Bmp},
    {"tif", "TIFF", TFamily::Signature}, {"tiff", "TIFF", TFamily::Signature},
    {"webp", "WebP", TFamily::Signature},
    {"mp4", "ISO media", TFamily::Signature}, {"m4a", "ISO media", TFamily::Signature},
    {"m4v", "ISO media", TFamily::Signature}, {"m4b", "ISO media", TFamily::Signature},
    {"heic", "ISO media", TFamily::Signature}, {"heif", "ISO media", TFamily::Signature},
    {"avif", "ISO media", TFamily::Signature}, {"3gp", "ISO media", TFamily::Signature},
    {"3g2", "ISO media", TFamily::Signature},
    {"mov", "QuickTime", TFamily::Signature}, {"qt", "QuickTime", TFamily::Signature},
    {"mp3", "MP3", TFamily::Signature},
    {"wav", "WAV", TFamily::Signature},
    {"avi", "AVI", TFamily::Signature},
    {"flac", "FLAC", TFamily::Signature},
    {"ogg", "Ogg", TFamily::Ogg}, {"oga", "Ogg", TFamily::Ogg}, {"ogv", "Ogg", TFamily::Ogg},
    {"opus", "Ogg", TFamily::Ogg},
    {"pdf", "PDF", TFamily::Pdf},
    {"zip", "ZIP", TFamily::Zip}, {"jar", "ZIP", TFamily::Zip}, {"apk", "ZIP", TFamily::Zip},
    {"docx", "ZIP", TFamily::Zip}, {"xlsx", "ZIP", TFamily::Zip}, {"pptx", "ZIP", TFamily::Zip},
    {"docm", "ZIP", TFamily::Zip}, {"xlsm", "ZIP", TFamily::Zip}, {"pptm", "ZIP", TFamily::Zip},
    {"odt", "ZIP", TFamily::Zip}, {"ods", "ZIP", TFamily::Zip}, {"odp", "ZIP", TFamily::Zip},
    {"odg", "ZIP", TFamily::Zip}, {"ott", "ZIP", TFamily::Zip}, {"ots", "ZIP", TFamily::Zip},
    {"otp", "ZIP", TFamily::Zip}, {"epub", "ZIP", TFamily::Zip},
    {"doc", "Compound file", TFamily::CompoundFile}, {"xls", "Compound file", TFamily::CompoundFile},
    {"ppt", "Compound file", TFamily::CompoundFile}, {"msg", "Compound file", TFamily::CompoundFile},
    {"msi", "Compound file", TFamily::CompoundFile}, {"dot", "Compound file", TFamily::CompoundFile},
    {"xlt", "Compound file", TFamily::CompoundFile}, {"pot", "Compound file", TFamily::CompoundFile},
    {"rtf", "RTF", TFamily::Signature},
    {"sqlite", "SQLite", TFamily::Sqlite}, {"sqlite3", "SQLite", TFamily::Sqlite}, {"db3", "SQLite", TFamily::Sqlite},
    {"7z", "7z", TFamily::SevenZip},
    {"rar", "RAR", TFamily::Signature},
    {"gz", "gzip", TFamily::Gzip}, {"tgz", "gzip", TFamily::Gzip},
    {"pst", "PST", TFamily::Signature},
    {"psd", "PSD", TFamily::Signature}, {"psb", "PSB", TFamily::Signature},
    {"xml", "XML", TFamily::Text}, {"svg", "XML", TFamily::Text},
    {"txt", "Text", TFamily::Text}, {"csv", "Text", TFamily::Text}, {"tsv", "Text", TFamily::Text},
};

TFormatResult RunFamily(TFamily family, std::string_view type, const TKept& kept) {
  switch (family) {
    case TFamily::Png: return restored_check::CheckPng(kept);
    case TFamily::Zip: return restored_check::CheckZip(kept);
    case TFamily::Pdf: return restored_check::CheckPdf(kept);
    case TFamily::Gzip: return restored_check::CheckGzip(kept);
    case TFamily::Jpeg: return restored_check::CheckJpeg(kept);
    case TFamily::Gif: return restored_check::CheckGif(kept);
    case TFamily::Bmp: return restored_check::CheckBmp(kept);
    case TFamily::Sqlite: return restored_check::CheckSqlite(kept);
    case TFamily::CompoundFile: return restored_check::CheckCompoundFile(kept);
    case TFamily::SevenZip: return restored_check::CheckSevenZip(kept);
    case TFamily::Ogg: return restored_check::CheckOgg(kept);
    case TFamily::Signature: return restored_check::CheckSignature(kept, type);
    case TFamily::Text: break;
  }
  return TFormatResult{};  // text: nothing a text must hold
}

}  // namespace

namespace {

// The types a content is recognised as when its name's type fails, each with the bytes every file
// of it begins with (at `offset`): only then is its full check run, and it counts only when it
// fits with at least kFactsToRecognise facts. Types that any top-level atom can begin
// (QuickTime) or one byte (MP3 frames) are left out: chance alone would begin them too often.
struct TContentType {
  std::string_view type;
  TFamily family;
  std::uint64_t offset;
  std::string_view lead;
};

using namespace std::string_view_literals;

constexpr TContentType kContentTypes[] = {
    {"PNG", TFamily::Png, 0, "\x89PNG"sv},
    {"JPEG", TFamily::Jpeg, 0, "\xFF\xD8\xFF"sv},
    {"GIF", TFamily::Gif, 0, "GIF8"sv},
    {"BMP", TFamily::Bmp, 0, "BM"sv},
    {"TIFF", TFamily::Signature, 0, "II*\0"sv}, {"TIFF", TFamily::Signature, 0, "MM\0*"sv},
    {"TIFF", TFamily::Signature, 0, "II+\0"sv}, {"TIFF", TFamily::Signature, 0, "MM\0+"sv},
    {"WebP", TFamily::Signature, 0, "RIFF"sv},
    {"WAV", TFamily::Signature, 0, "RIFF"sv}, {"WAV", TFamily::Signature, 0, "RIFX"sv},
    {"WAV", TFamily::Signature, 0, "RF64"sv}, {"WAV", TFamily::Signature, 0, "BW64"sv},
    {"AVI", TFamily::Signature, 0, "RIFF"sv},
    {"ISO media", TFamily::Signature, 4, "ftyp"sv},
    {"FLAC", TFamily::Signature, 0, "fLaC"sv},
    {"Ogg", TFamily::Ogg, 0, "OggS"sv},
    {"PDF", TFamily::Pdf, 0, "%PDF-"sv},
    {"ZIP", TFamily::Zip, 0, "PK\x03\x04"sv}, {"ZIP", TFamily::Zip, 0, "PK\x05\x06"sv},
    {"Compound file", TFamily::CompoundFile, 0, "\xD0\xCF\x11\xE0"sv},
    {"RTF", TFamily::Signature, 0, "{\\rtf"sv},
    {"SQLite", TFamily::Sqlite, 0, "SQLite format 3"sv},
    {"7z", TFamily::SevenZip, 0, "7z\xBC\xAF"sv},
    {"RAR", TFamily::Signature, 0, "Rar!"sv},
    {"gzip", TFamily::Gzip, 0, "\x1F\x8B\x08"sv},
    {"PST", TFamily::Signature, 0, "!BDN"sv},
    {"PSD", TFamily::Signature, 0, "8BPS"sv}, {"PSB", TFamily::Signature, 0, "8BPS"sv},
};

bool LeadHolds(const TContentType& content, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < content.offset + content.lead.size()) return false;
  return std::equal(content.lead.begin(), content.lead.end(), bytes.begin() + static_cast<std::ptrdiff_t>(content.offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Four hard bytes hold by chance once in 2^32: enough to say what a file is even when its facts
// test no key byte twice (a TIFF, an RTF).
constexpr unsigned kFactsToRecognise = 4;

// A known type other than the name's (`family`, `type`) that the content fits: its verdict, or
// std::nullopt when none fits.
std::optional<TRestoredCheck> CheckAsContent(const TKept& kept, TFamily family, std::string_view type) {
  for (const TContentType& content : kContentTypes) {
    if (content.family == family && content.type == type) continue;
    if (!LeadHolds(content, kept.Head())) continue;
    const TFormatResult result = RunFamily(content.family, content.type, kept);
    if (result.fit != TFit::Fits || result.facts.Count() < kFactsToRecognise) continue;
    TRestoredCheck check;
    check.content_type = std::string(content.type);
    check.key_bytes_tested = result.facts.Tested();
    check.verdict = check.key_bytes_tested == 0xFF ? TRestoredVerdict::Verified
                    : check.key_bytes_tested != 0  ? TRestoredVerdict::PartlyChecked
                                                   : TRestoredVerdict::Unchecked;
    return check;
  }
  return std::nullopt;
}

TRestoredCheck Check(std::string_view output_name, const TRestoredEnds& ends, std::uint64_t head_needed,
                     std::uint64_t tail_needed) {
  TRestoredCheck check;
  const std::string extension = LastExtension(output_name);
  const auto entry = std::find_if(std::begin(kChecks), std::end(kChecks),
                                  [&](const TExtensionCheck& c) { return c.extension == extension; });
  if (entry == std::end(kChecks)) return check;
  check.type = std::string(entry->type);
  // The checks read fixed headers without asking for each byte: both ends must be all that was
  // asked for. Anything less was not kept as this unit's contract says and is not judged.
  if (ends.head.size() < std::min<std::uint64_t>(ends.size, head_needed) ||
      ends.tail.size() < std::min<std::uint64_t>(ends.size, tail_needed))
    return check;
  const TKept kept(ends);
  const TFormatResult result = RunFamily(entry->family, entry->type, kept);
  check.content_type = result.variant;
  switch (result.fit) {
    case TFit::TooShort:
      check.verdict = TRestoredVerdict::TooShort;
      return check;
    case TFit::Contradicts:
      if (auto content = CheckAsContent(kept, entry->family, entry->type)) {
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

bool MayBeAnotherType(std::string_view output_name, std::span<const std::uint8_t> first_bytes) {
  const std::string extension = LastExtension(output_name);
  if ((extension == "gz" || extension == "tgz") && restored_check::IsZlibHeader(first_bytes)) return true;
  return std::any_of(std::begin(kContentTypes), std::end(kContentTypes),
                     [&](const TContentType& content) { return LeadHolds(content, first_bytes); });
}

TRestoredCheck CheckRestored(std::string_view output_name, const TRestoredEnds& ends) {
  return Check(output_name, ends, kCheckHeadLength, kCheckTailLength);
}

TRestoredCheck CheckRestoredEnds(std::string_view output_name, const TRestoredEnds& ends) {
  return Check(output_name, ends, kPartialHeadMinimum, 0);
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

std::vector<TCheckedExtension> CheckedExtensions() {
  std::vector<TCheckedExtension> all;
  for (const TExtensionCheck& c : kChecks) all.push_back({c.extension, c.type});
  return all;
}
