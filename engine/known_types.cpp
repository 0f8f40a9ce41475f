// The program's types (type_registry.h). Each known byte below is mandatory in the format's own
// documentation; those marked Soft are what writers in the wild still get wrong, or versions and
// reserved bits. Bytes a format only recommends (OLE2's minor version, PST's client version), or
// that writers vary (ZIP's version needed, ISO media brands), are left out, so that no
// well-formed file is ever refused.
#include <utility>

#include "engine/formats/format_check.h"
#include "engine/key_search.h"
#include "engine/type_registry.h"

namespace {

using namespace restored_check;

// Bytes from hexadecimal digit pairs; spaces between pairs are ignored.
std::string H(std::string_view hex) {
  std::string bytes;
  int high = -1;
  for (const char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

// A soft piece (see TTypePiece).
TTypePiece Soft(std::uint32_t offset, std::string bytes, std::uint8_t mask = 0xFF) {
  return {offset, std::move(bytes), mask, true, false};
}
// A hard piece that the check of a type judged by its head facts does not count: the check
// holds the type's signature, and what follows it may vary more than its readers mind.
TTypePiece NotChecked(std::uint32_t offset, std::string bytes, std::uint8_t mask = 0xFF) {
  return {offset, std::move(bytes), mask, false, false};
}

THeadFacts Riff(std::string_view name, std::vector<TTypePiece> form) {
  THeadFacts a{name, {{0, "RIFF"}}, TSizeField::FileSizeLessEight, 4};
  for (TTypePiece& piece : form) a.pieces.push_back(std::move(piece));
  return a;
}

// MS-CFB 2.2: signature, null CLSID, major version, byte order, sector shifts, reserved zeros,
// the mini stream cutoff; version 3 also has no directory sector count.
std::vector<THeadFacts> CompoundFile(std::string_view v3_name, std::string_view v4_name) {
  std::vector<TTypePiece> common = {{0, H("D0 CF 11 E0 A1 B1 1A E1")}, Soft(8, Zeros(16)), {28, H("FE FF")},
                                    Soft(32, H("06 00")), Soft(34, Zeros(6)), Soft(56, H("00 10 00 00"))};
  THeadFacts v3{v3_name, common};
  v3.pieces.push_back(Soft(26, H("03 00")));
  v3.pieces.push_back(Soft(30, H("09 00")));
  v3.pieces.push_back(Soft(40, Zeros(4)));
  THeadFacts v4{v4_name, common};
  v4.pieces.push_back(Soft(26, H("04 00")));
  v4.pieces.push_back(Soft(30, H("0C 00")));
  return {v3, v4};
}

// ODF packages and EPUB: the first entry "mimetype", stored (method 0), no extra field, its
// content right after its name.
THeadFacts MimetypeFirst(std::string_view name, std::string_view media_type) {
  return {name,
          {{0, H("50 4B 03 04")}, Soft(8, H("00 00")), Soft(26, H("08 00 00 00")), {30, "mimetype"},
           {38, std::string(media_type)}}};
}

// A type of the ZIP family: checked as ZIP, its end-of-central-directory record sought in the
// tail the key search reads.
TFileType ZipFamily(std::string_view name, std::vector<std::string_view> extensions, std::vector<THeadFacts> head,
                    std::vector<std::string_view> settles_alone = {}) {
  return {.name = name,
          .checked_as = "ZIP",
          .extensions = std::move(extensions),
          .head = std::move(head),
          .end = {{H("50 4B 05 06 00 00 00 00"), kSearchTailLength, true}},
          .check = CheckZip,
          .settles_alone = std::move(settles_alone)};
}

const THeadFacts kZipHead{"ZIP", {{0, H("50 4B 03 04")}}};

std::vector<TFileType> MakeTypes() {
  std::vector<TFileType> t;
  // PNG: signature, IHDR first with length 13; width and height below 2^31; compression and
  // filter method 0; interlace 0 or 1.
  t.push_back({.name = "PNG",
               .checked_as = "PNG",
               .extensions = {"png"},
               .head = {{"PNG",
                         {{0, H("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52")}, Soft(16, H("00"), 0x80),
                          Soft(20, H("00"), 0x80), Soft(26, H("00 00")), Soft(28, H("00"), 0xFE)}}},
               .end = {{H("00 00 00 00 49 45 4E 44 AE 42 60 82"), 12, false}},
               .check = CheckPng,
               .leads = {{0, H("89 50 4E 47")}},
               .settles_alone = {"png"}});
  t.push_back({.name = "JPEG",
               .checked_as = "JPEG",
               .extensions = {"jpg", "jpeg", "jpe", "jfif"},
               // Variants with soft bytes besides (the JFIF header's usual length, 16 without
               // thumbnail; the byte order of the TIFF header inside Exif) give the key search's
               // guesses for the key bytes the hard ones leave open; the variants without them
               // still take every file.
               .head = {{"JPEG (JFIF)", {{0, H("FF D8 FF E0")}, {6, H("4A 46 49 46 00")}}},
                        {"JPEG (JFIF)", {{0, H("FF D8 FF E0")}, Soft(4, H("00 10")), {6, H("4A 46 49 46 00")}}},
                        {"JPEG (Exif)", {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}}},
                        {"JPEG (Exif)",
                         {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}, Soft(12, H("49 49 2A 00"))}},
                        {"JPEG (Exif)",
                         {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}, Soft(12, H("4D 4D 00 2A"))}},
                        {"JPEG", {{0, H("FF D8 FF")}}}},
               .end = {{H("FF D9"), 2, false}},
               .check = CheckJpeg,
               .leads = {{0, H("FF D8 FF")}}});
  t.push_back({.name = "GIF",
               .checked_as = "GIF",
               .extensions = {"gif"},
               .head = {{"GIF (87a)", {{0, "GIF87a"}}}, {"GIF (89a)", {{0, "GIF89a"}}}},
               .end = {{H("3B"), 1, false}},
               .check = CheckGif,
               .leads = {{0, "GIF8"}}});
  // BMP: reserved words zero; every DIB header size (12 to 124) has zero upper bytes.
  t.push_back({.name = "BMP",
               .checked_as = "BMP",
               .extensions = {"bmp"},
               .head = {{"BMP", {{0, "BM"}, Soft(6, Zeros(4)), Soft(15, Zeros(3))}, TSizeField::FileSize, 2}},
               .check = CheckBmp,
               .leads = {{0, "BM"}}});
  t.push_back({.name = "TIFF",
               .checked_as = "TIFF",
               .extensions = {"tif", "tiff"},
               .head = {{"TIFF (little-endian)", {{0, H("49 49 2A 00")}}},
                        {"TIFF (big-endian)", {{0, H("4D 4D 00 2A")}}},
                        {"BigTIFF (little-endian)", {{0, H("49 49 2B 00 08 00 00 00")}}},
                        {"BigTIFF (big-endian)", {{0, H("4D 4D 00 2B 00 08 00 00")}}}},
               .leads = {{0, H("49 49 2A 00")}, {0, H("4D 4D 00 2A")}, {0, H("49 49 2B 00")}, {0, H("4D 4D 00 2B")}}});
  // WebP: the check holds "WEBPVP8", whichever chunk follows.
  t.push_back({.name = "WebP",
               .checked_as = "WebP",
               .extensions = {"webp"},
               .head = {Riff("WebP (lossy)", {{8, "WEBPVP8"}, NotChecked(15, " ")}),
                        Riff("WebP (lossless)", {{8, "WEBPVP8"}, NotChecked(15, "L")}),
                        Riff("WebP (extended)", {{8, "WEBPVP8"}, NotChecked(15, "X")})},
               .leads = {{0, "RIFF"}}});
  // Big-endian RIFX files are written by common audio libraries and read by them too.
  t.push_back({.name = "WAV",
               .checked_as = "WAV",
               .extensions = {"wav"},
               .head = {Riff("WAV", {{8, "WAVE"}}),
                        {"WAV (RIFX)", {{0, "RIFX"}, {8, "WAVE"}}},
                        {"WAV (RF64)", {{0, "RF64"}, NotChecked(4, H("FF FF FF FF")), {8, "WAVE"}}},
                        {"WAV (BW64)", {{0, "BW64"}, NotChecked(4, H("FF FF FF FF")), {8, "WAVE"}}}},
               .leads = {{0, "RIFF"}, {0, "RIFX"}, {0, "RF64"}, {0, "BW64"}}});
  // AVI: the header list comes first. An OpenDML file over 1 GiB has further RIFF chunks, so
  // its first chunk's size is not the file's. The check holds the RIFF form alone.
  t.push_back({.name = "AVI",
               .checked_as = "AVI",
               .extensions = {"avi"},
               .head = {Riff("AVI", {{8, "AVI "}, NotChecked(12, "LIST"), NotChecked(20, "hdrl")}),
                        {"AVI (OpenDML)", {{0, "RIFF"}, {8, "AVI "}, NotChecked(12, "LIST"), NotChecked(20, "hdrl")}}},
               .leads = {{0, "RIFF"}}});
  // ISO base media (ISO/IEC 14496-12): the file type box comes first; brands vary.
  t.push_back({.name = "ISO media",
               .checked_as = "ISO media",
               .extensions = {"mp4", "m4a", "m4v", "m4b", "heic", "heif", "avif", "3gp", "3g2"},
               .head = {{"ISO media (ftyp)", {{4, "ftyp"}}}},
               .leads = {{4, "ftyp"}}});
  // QuickTime movies older than the file type box start with any top-level atom, so its content
  // is not told from chance.
  t.push_back({.name = "QuickTime",
               .checked_as = "QuickTime",
               .extensions = {"mov", "qt"},
               .head = {{"QuickTime (ftyp)", {{4, "ftyp"}}},
                        {"QuickTime (moov)", {{4, "moov"}}},
                        {"QuickTime (mdat)", {{4, "mdat"}}},
                        {"QuickTime (wide)", {{4, "wide"}}},
                        {"QuickTime (free)", {{4, "free"}}},
                        {"QuickTime (skip)", {{4, "skip"}}},
                        {"QuickTime (pnot)", {{4, "pnot"}}}}});
  // MP3: an ID3v2 tag (undefined flag bits clear, size bytes syncsafe) or a frame's sync bits;
  // the check holds "ID3" or the first byte of the sync, and one byte cannot tell a content.
  t.push_back({.name = "MP3",
               .checked_as = "MP3",
               .extensions = {"mp3"},
               .head = {{"MP3 (ID3v2.2)",
                         {{0, "ID3"}, NotChecked(3, H("02")), Soft(5, H("00"), 0x3F), Soft(6, H("00 00 00 00"), 0x80)}},
                        {"MP3 (ID3v2.3)",
                         {{0, "ID3"}, NotChecked(3, H("03")), Soft(5, H("00"), 0x1F), Soft(6, H("00 00 00 00"), 0x80)}},
                        {"MP3 (ID3v2.4)",
                         {{0, "ID3"}, NotChecked(3, H("04")), Soft(5, H("00"), 0x0F), Soft(6, H("00 00 00 00"), 0x80)}},
                        {"MP3 (frame)", {{0, H("FF")}, NotChecked(1, H("E0"), 0xE0)}}}});
  // FLAC: the check also refuses a file whose first metadata block is not the 34-byte
  // STREAMINFO; the search takes that length for a size field.
  t.push_back({.name = "FLAC",
               .checked_as = "FLAC",
               .extensions = {"flac"},
               .head = {{"FLAC", {{0, "fLaC"}, Soft(4, H("00"), 0x7F), {5, H("00 00 22"), 0xFF, true, true}}}},
               .leads = {{0, "fLaC"}}});
  t.push_back(ZipFamily("ZIP", {"zip"},
                        {kZipHead,
                         {"ZIP (empty)", {{0, H("50 4B 05 06")}}},
                         {"ZIP (split marker)", {{0, H("50 4B 07 08 50 4B 03 04")}}},
                         {"ZIP (spanning marker)", {{0, H("50 4B 30 30 50 4B 03 04")}}}}));
  t.back().leads = {{0, H("50 4B 03 04")}, {0, H("50 4B 05 06")}};
  t.push_back(ZipFamily("Java archive", {"jar", "apk"}, {kZipHead}));
  // Office Open XML does not fix the order of parts; a password-protected one is a compound file.
  {
    std::vector<THeadFacts> ooxml = {{"Office Open XML (ZIP)", {{0, H("50 4B 03 04")}}}};
    for (THeadFacts& a : CompoundFile("Office Open XML (encrypted, compound file v3)",
                                      "Office Open XML (encrypted, compound file v4)"))
      ooxml.push_back(std::move(a));
    t.push_back(ZipFamily("Office Open XML", {"docx", "xlsx", "pptx", "docm", "xlsm", "pptm"}, std::move(ooxml),
                          {"docx", "xlsx"}));
  }
  // ODF 1.2 part 3, 3.3: a package "should" hold the mimetype stream, and if so, first; a package
  // without it is still a ZIP.
  static constexpr std::string_view kOdf[][3] = {
      {"odt", "OpenDocument text", "application/vnd.oasis.opendocument.text"},
      {"ods", "OpenDocument spreadsheet", "application/vnd.oasis.opendocument.spreadsheet"},
      {"odp", "OpenDocument presentation", "application/vnd.oasis.opendocument.presentation"},
      {"odg", "OpenDocument drawing", "application/vnd.oasis.opendocument.graphics"},
      {"ott", "OpenDocument text template", "application/vnd.oasis.opendocument.text-template"},
      {"ots", "OpenDocument spreadsheet template", "application/vnd.oasis.opendocument.spreadsheet-template"},
      {"otp", "OpenDocument presentation template", "application/vnd.oasis.opendocument.presentation-template"}};
  for (const auto& odf : kOdf) {
    t.push_back(ZipFamily(odf[1], {odf[0]},
                          {MimetypeFirst(odf[1], odf[2]),
                           {"OpenDocument (ZIP without mimetype)", {{0, H("50 4B 03 04")}}}},
                          odf[0] == "odt" ? std::vector<std::string_view>{"odt"} : std::vector<std::string_view>{}));
  }
  // EPUB OCF: the mimetype file MUST come first, stored, without extra field; yet books in the
  // wild (Debian's manuals among them) begin with META-INF/ and open everywhere: still a ZIP.
  t.push_back(ZipFamily("EPUB", {"epub"},
                        {MimetypeFirst("EPUB", "application/epub+zip"),
                         {"EPUB (ZIP, another first entry)", {{0, H("50 4B 03 04")}}}},
                        {"epub"}));
  t.push_back({.name = "PDF",
               .checked_as = "PDF",
               .extensions = {"pdf"},
               .head = {{"PDF 1.x", {{0, "%PDF-1."}}}, {"PDF 2.x", {{0, "%PDF-2."}}}},
               .end = {{"startxref", 1024, true}},
               .check = CheckPdf,
               .leads = {{0, "%PDF-"}},
               .settles_alone = {"pdf"}});
  t.push_back({.name = "Compound file",
               .checked_as = "Compound file",
               .extensions = {"doc", "xls", "ppt", "msg", "msi", "dot", "xlt", "pot"},
               .head = CompoundFile("Compound file v3", "Compound file v4"),
               .check = CheckCompoundFile,
               .leads = {{0, H("D0 CF 11 E0")}},
               .settles_alone = {"doc", "xls"}});
  // Ogg; and as its usual first page, one that begins a stream (flags 2) at granule position 0,
  // page 0 (the key search's guesses, as JPEG's above).
  t.push_back({.name = "Ogg",
               .checked_as = "Ogg",
               .extensions = {"ogg", "oga", "ogv", "opus"},
               .head = {{"Ogg", {{0, H("4F 67 67 53 00")}}},
                        {"Ogg", {{0, H("4F 67 67 53 00")}, Soft(5, H("02")), Soft(6, Zeros(8)), Soft(18, Zeros(4))}}},
               .check = CheckOgg,
               .leads = {{0, "OggS"}},
               .settles_alone = {"ogg"}});
  // The version number after "{\\rtf" is left out by some writers ("{\\rtf\\ansi"); readers accept it.
  t.push_back({.name = "RTF",
               .checked_as = "RTF",
               .extensions = {"rtf"},
               .head = {{"RTF", {{0, "{\\rtf"}}}},
               .leads = {{0, "{\\rtf"}}});
  // SQLite: header string; write/read versions 1 or 2; payload fractions 64, 32, 32; schema
  // format and text encoding below 256; bytes 72 to 91 reserved, zero.
  t.push_back({.name = "SQLite",
               .checked_as = "SQLite",
               .extensions = {"sqlite", "sqlite3", "db3"},
               .head = {{"SQLite 3",
                         {{0, std::string("SQLite format 3") + Zeros(1)}, Soft(18, H("00 00"), 0xFC),
                          Soft(21, H("40 20 20")), Soft(44, Zeros(3)), Soft(56, Zeros(3)), Soft(72, Zeros(20))}}},
               .check = CheckSqlite,
               .leads = {{0, "SQLite format 3"}},
               .settles_alone = {"sqlite"}});
  t.push_back({.name = "7z",
               .checked_as = "7z",
               .extensions = {"7z"},
               .head = {{"7z", {{0, H("37 7A BC AF 27 1C 00")}}}},
               .check = CheckSevenZip,
               .leads = {{0, H("37 7A BC AF")}}});
  t.push_back({.name = "RAR",
               .checked_as = "RAR",
               .extensions = {"rar"},
               .head = {{"RAR 4", {{0, H("52 61 72 21 1A 07 00")}}}, {"RAR 5", {{0, H("52 61 72 21 1A 07 01 00")}}}},
               .leads = {{0, "Rar!"}}});
  // gzip (RFC 1952): deflate is the only method; reserved flag bits zero. A bare zlib stream
  // named .gz is a variant its check judges.
  t.push_back({.name = "gzip",
               .checked_as = "gzip",
               .extensions = {"gz", "tgz"},
               .head = {{"gzip", {{0, H("1F 8B 08")}, Soft(3, H("00"), 0xE0)}}},
               .check = CheckGzip,
               .leads = {{0, H("1F 8B 08")}},
               .variant_begins = IsZlibHeader});
  // PST: the magic, client magic "SM", a version below 256, both platform bytes 1.
  t.push_back({.name = "PST",
               .checked_as = "PST",
               .extensions = {"pst"},
               .head = {{"PST", {{0, "!BDN"}, {8, "SM"}, Soft(11, Zeros(1)), Soft(14, H("01 01"))}}},
               .leads = {{0, "!BDN"}}});
  // PSD/PSB: version 1 or 2, six reserved zero bytes, at most 56 channels.
  t.push_back({.name = "PSD",
               .checked_as = "PSD",
               .extensions = {"psd"},
               .head = {{"PSD", {{0, H("38 42 50 53 00 01")}, Soft(6, Zeros(7))}}},
               .leads = {{0, "8BPS"}}});
  t.push_back({.name = "PSB",
               .checked_as = "PSB",
               .extensions = {"psb"},
               .head = {{"PSB", {{0, H("38 42 50 53 00 02")}, Soft(6, Zeros(7))}}},
               .leads = {{0, "8BPS"}}});
  // The XML declaration is optional, so a document without one proves nothing.
  t.push_back({.name = "XML",
               .checked_as = "XML",
               .extensions = {"xml", "svg"},
               .absence_is_mismatch = false,
               .head = {{"XML declaration", {{0, "<?xml"}}},
                        {"XML declaration (UTF-8 BOM)", {{0, H("EF BB BF 3C 3F 78 6D 6C")}}},
                        {"XML declaration (UTF-16LE)", {{0, H("FF FE 3C 00 3F 00 78 00 6D 00 6C 00")}}},
                        {"XML declaration (UTF-16BE)", {{0, H("FE FF 00 3C 00 3F 00 78 00 6D 00 6C")}}}}});
  t.push_back({.name = "Text",
               .checked_as = "Text",
               .extensions = {"txt", "csv", "tsv"},
               .absence_is_mismatch = false,
               .head = {{"UTF-8 text (BOM)", {{0, H("EF BB BF")}}},
                        {"UTF-16LE text (BOM)", {{0, H("FF FE")}}},
                        {"UTF-16BE text (BOM)", {{0, H("FE FF")}}}}});
  return t;
}

}  // namespace

const TTypeRegistry& KnownTypes() {
  static const TTypeRegistry registry(MakeTypes());
  return registry;
}
