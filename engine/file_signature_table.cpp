// Each known byte below is mandatory in the format's own documentation; those marked Soft are
// what writers in the wild still get wrong, or versions and reserved bits. Bytes a format only
// recommends (OLE2's minor version, PST's client version), or that writers vary (ZIP's version
// needed, ISO media brands), are left out, so that no well-formed file is ever refused.
#include "engine/file_signature_table.h"

namespace signature_table {

namespace {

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

// A soft piece (see TPiece).
TPiece Soft(std::uint32_t offset, std::string bytes, std::uint8_t mask = 0xFF) {
  return {offset, std::move(bytes), mask, true};
}

TAlternative Riff(std::string_view name, std::string form, std::vector<TPiece> more) {
  TAlternative a{name, {{0, "RIFF"}, {8, std::move(form)}}, TSizeField::FileSizeLessEight, 4};
  for (TPiece& piece : more) a.pieces.push_back(std::move(piece));
  return a;
}

// MS-CFB 2.2: signature, null CLSID, major version, byte order, sector shifts, reserved zeros,
// the mini stream cutoff; version 3 also has no directory sector count.
std::vector<TAlternative> CompoundFile(std::string_view v3_name, std::string_view v4_name) {
  std::vector<TPiece> common = {{0, H("D0 CF 11 E0 A1 B1 1A E1")}, Soft(8, Zeros(16)), {28, H("FE FF")},
                                Soft(32, H("06 00")), Soft(34, Zeros(6)), Soft(56, H("00 10 00 00"))};
  TAlternative v3{v3_name, common};
  v3.pieces.push_back(Soft(26, H("03 00")));
  v3.pieces.push_back(Soft(30, H("09 00")));
  v3.pieces.push_back(Soft(40, Zeros(4)));
  TAlternative v4{v4_name, common};
  v4.pieces.push_back(Soft(26, H("04 00")));
  v4.pieces.push_back(Soft(30, H("0C 00")));
  return {v3, v4};
}

// ODF packages and EPUB: the first entry "mimetype", stored (method 0), no extra field, its
// content right after its name.
TAlternative MimetypeFirst(std::string_view name, std::string_view media_type) {
  return {name,
          {{0, H("50 4B 03 04")}, Soft(8, H("00 00")), Soft(26, H("08 00 00 00")), {30, "mimetype"},
           {38, std::string(media_type)}}};
}

std::vector<TEntry> MakeTable() {
  std::vector<TEntry> t;
  // PNG: signature, IHDR first with length 13; width and height below 2^31; compression and
  // filter method 0; interlace 0 or 1.
  t.push_back({"PNG", {"png"}, true,
               {{"PNG",
                 {{0, H("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52")},
                  Soft(16, H("00"), 0x80), Soft(20, H("00"), 0x80), Soft(26, H("00 00")), Soft(28, H("00"), 0xFE)}}}});
  t.push_back({"JPEG", {"jpg", "jpeg", "jpe", "jfif"}, true,
               // Variants with soft bytes besides (the JFIF header's usual length, 16 without
               // thumbnail; the byte order of the TIFF header inside Exif) give the key search's
               // guesses for the key bytes the hard ones leave open; the variants without them
               // still take every file.
               {{"JPEG (JFIF)", {{0, H("FF D8 FF E0")}, {6, H("4A 46 49 46 00")}}},
                {"JPEG (JFIF)", {{0, H("FF D8 FF E0")}, Soft(4, H("00 10")), {6, H("4A 46 49 46 00")}}},
                {"JPEG (Exif)", {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}}},
                {"JPEG (Exif)", {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}, Soft(12, H("49 49 2A 00"))}},
                {"JPEG (Exif)", {{0, H("FF D8 FF E1")}, {6, H("45 78 69 66 00 00")}, Soft(12, H("4D 4D 00 2A"))}},
                {"JPEG", {{0, H("FF D8 FF")}}}}});
  t.push_back({"GIF", {"gif"}, true, {{"GIF (87a)", {{0, "GIF87a"}}}, {"GIF (89a)", {{0, "GIF89a"}}}}});
  // BMP: reserved words zero; every DIB header size (12 to 124) has zero upper bytes.
  t.push_back({"BMP", {"bmp"}, true,
               {{"BMP", {{0, "BM"}, Soft(6, Zeros(4)), Soft(15, Zeros(3))}, TSizeField::FileSize, 2}}});
  t.push_back({"TIFF", {"tif", "tiff"}, true,
               {{"TIFF (little-endian)", {{0, H("49 49 2A 00")}}},
                {"TIFF (big-endian)", {{0, H("4D 4D 00 2A")}}},
                {"BigTIFF (little-endian)", {{0, H("49 49 2B 00 08 00 00 00")}}},
                {"BigTIFF (big-endian)", {{0, H("4D 4D 00 2B 00 08 00 00")}}}}});
  t.push_back({"WebP", {"webp"}, true,
               {Riff("WebP (lossy)", "WEBPVP8 ", {}), Riff("WebP (lossless)", "WEBPVP8L", {}),
                Riff("WebP (extended)", "WEBPVP8X", {})}});
  // ISO base media (ISO/IEC 14496-12): the file type box comes first; brands vary.
  t.push_back({"ISO media", {"mp4", "m4a", "m4v", "m4b", "heic", "heif", "avif", "3gp", "3g2"}, true,
               {{"ISO media (ftyp)", {{4, "ftyp"}}}}});
  // QuickTime movies older than the file type box start with any top-level atom.
  {
    TEntry mov{"QuickTime", {"mov", "qt"}, true, {}};
    static constexpr std::string_view kAtoms[] = {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"};
    static constexpr std::string_view kNames[] = {"QuickTime (ftyp)", "QuickTime (moov)", "QuickTime (mdat)",
                                                  "QuickTime (wide)", "QuickTime (free)", "QuickTime (skip)",
                                                  "QuickTime (pnot)"};
    for (std::size_t i = 0; i < std::size(kAtoms); ++i) mov.alternatives.push_back({kNames[i], {{4, std::string(kAtoms[i])}}});
    t.push_back(std::move(mov));
  }
  // MP3: an ID3v2 tag (undefined flag bits clear, size bytes syncsafe) or a frame's sync bits.
  t.push_back({"MP3", {"mp3"}, true,
               {{"MP3 (ID3v2.2)", {{0, H("49 44 33 02")}, Soft(5, H("00"), 0x3F), Soft(6, H("00 00 00 00"), 0x80)}},
                {"MP3 (ID3v2.3)", {{0, H("49 44 33 03")}, Soft(5, H("00"), 0x1F), Soft(6, H("00 00 00 00"), 0x80)}},
                {"MP3 (ID3v2.4)", {{0, H("49 44 33 04")}, Soft(5, H("00"), 0x0F), Soft(6, H("00 00 00 00"), 0x80)}},
                {"MP3 (frame)", {{0, H("FF")}, {1, H("E0"), 0xE0}}}}});
  t.push_back({"WAV", {"wav"}, true,
               {Riff("WAV", "WAVE", {}),
                {"WAV (RIFX)", {{0, "RIFX"}, {8, "WAVE"}}},
                {"WAV (RF64)", {{0, "RF64"}, {4, H("FF FF FF FF")}, {8, "WAVE"}}},
                {"WAV (BW64)", {{0, "BW64"}, {4, H("FF FF FF FF")}, {8, "WAVE"}}}}});
  // AVI: the header list comes first. An OpenDML file over 1 GiB has further RIFF chunks, so
  // its first chunk's size is not the file's.
  t.push_back({"AVI", {"avi"}, true,
               {Riff("AVI", "AVI ", {{12, "LIST"}, {20, "hdrl"}}),
                {"AVI (OpenDML)", {{0, "RIFF"}, {8, "AVI LIST"}, {20, "hdrl"}}}}});
  t.push_back({"FLAC", {"flac"}, true, {{"FLAC", {{0, "fLaC"}, Soft(4, H("00"), 0x7F), Soft(5, H("00 00 22"))}}}});
  // Ogg; and as its usual first page, one that begins a stream (flags 2) at granule position 0,
  // page 0 (the key search's guesses, as JPEG's above).
  t.push_back({"Ogg", {"ogg", "oga", "ogv", "opus"}, true,
               {{"Ogg", {{0, H("4F 67 67 53 00")}}},
                {"Ogg", {{0, H("4F 67 67 53 00")}, Soft(5, H("02")), Soft(6, Zeros(8)), Soft(18, Zeros(4))}}}});
  t.push_back({"PDF", {"pdf"}, true, {{"PDF 1.x", {{0, "%PDF-1."}}}, {"PDF 2.x", {{0, "%PDF-2."}}}}});
  t.push_back({"ZIP", {"zip"}, true,
               {{"ZIP", {{0, H("50 4B 03 04")}}},
                {"ZIP (empty)", {{0, H("50 4B 05 06")}}},
                {"ZIP (split marker)", {{0, H("50 4B 07 08 50 4B 03 04")}}},
                {"ZIP (spanning marker)", {{0, H("50 4B 30 30 50 4B 03 04")}}}}});
  t.push_back({"Java archive", {"jar", "apk"}, true, {{"ZIP", {{0, H("50 4B 03 04")}}}}});
  // Office Open XML does not fix the order of parts; a password-protected one is a compound file.
  {
    TEntry ooxml{"Office Open XML", {"docx", "xlsx", "pptx", "docm", "xlsm", "pptm"}, true,
                 {{"Office Open XML (ZIP)", {{0, H("50 4B 03 04")}}}}};
    for (TAlternative& a : CompoundFile("Office Open XML (encrypted, compound file v3)",
                                        "Office Open XML (encrypted, compound file v4)"))
      ooxml.alternatives.push_back(std::move(a));
    t.push_back(std::move(ooxml));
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
    t.push_back({odf[1], {odf[0]}, true,
                 {MimetypeFirst(odf[1], odf[2]), {"OpenDocument (ZIP without mimetype)", {{0, H("50 4B 03 04")}}}}});
  }
  // EPUB OCF: the mimetype file MUST come first, stored, without extra field; yet books in the
  // wild (Debian's manuals among them) begin with META-INF/ and open everywhere: still a ZIP.
  t.push_back({"EPUB", {"epub"}, true,
               {MimetypeFirst("EPUB", "application/epub+zip"), {"EPUB (ZIP, another first entry)", {{0, H("50 4B 03 04")}}}}});
  t.push_back({"Compound file", {"doc", "xls", "ppt", "msg", "msi", "dot", "xlt", "pot"}, true,
               CompoundFile("Compound file v3", "Compound file v4")});
  // The version number after "{\\rtf" is left out by some writers ("{\\rtf\\ansi"); readers accept it.
  t.push_back({"RTF", {"rtf"}, true, {{"RTF", {{0, "{\\rtf"}}}}});
  // SQLite: header string; write/read versions 1 or 2; payload fractions 64, 32, 32; schema
  // format and text encoding below 256; bytes 72 to 91 reserved, zero.
  t.push_back({"SQLite", {"sqlite", "sqlite3", "db3"}, true,
               {{"SQLite 3",
                 {{0, std::string("SQLite format 3") + Zeros(1)}, Soft(18, H("00 00"), 0xFC), Soft(21, H("40 20 20")),
                  Soft(44, Zeros(3)), Soft(56, Zeros(3)), Soft(72, Zeros(20))}}}});
  t.push_back({"7z", {"7z"}, true, {{"7z", {{0, H("37 7A BC AF 27 1C 00")}}}}});
  t.push_back({"RAR", {"rar"}, true,
               {{"RAR 4", {{0, H("52 61 72 21 1A 07 00")}}}, {"RAR 5", {{0, H("52 61 72 21 1A 07 01 00")}}}}});
  // gzip (RFC 1952): deflate is the only method; reserved flag bits zero. (A bare zlib stream
  // named .gz is told by the check of its content, restored_check.h.)
  t.push_back({"gzip", {"gz", "tgz"}, true, {{"gzip", {{0, H("1F 8B 08")}, Soft(3, H("00"), 0xE0)}}}});
  // PST: the magic, client magic "SM", a version below 256, both platform bytes 1.
  t.push_back({"PST", {"pst"}, true, {{"PST", {{0, "!BDN"}, {8, "SM"}, Soft(11, Zeros(1)), Soft(14, H("01 01"))}}}});
  // PSD/PSB: version 1 or 2, six reserved zero bytes, at most 56 channels.
  t.push_back({"PSD", {"psd"}, true, {{"PSD", {{0, H("38 42 50 53 00 01")}, Soft(6, Zeros(7))}}}});
  t.push_back({"PSB", {"psb"}, true, {{"PSB", {{0, H("38 42 50 53 00 02")}, Soft(6, Zeros(7))}}}});
  // The XML declaration is optional, so a document without one proves nothing.
  t.push_back({"XML", {"xml", "svg"}, false,
               {{"XML declaration", {{0, "<?xml"}}},
                {"XML declaration (UTF-8 BOM)", {{0, H("EF BB BF 3C 3F 78 6D 6C")}}},
                {"XML declaration (UTF-16LE)", {{0, H("FF FE 3C 00 3F 00 78 00 6D 00 6C 00")}}},
                {"XML declaration (UTF-16BE)", {{0, H("FE FF 00 3C 00 3F 00 78 00 6D 00 6C")}}}}});
  t.push_back({"Text", {"txt", "csv", "tsv"}, false,
               {{"UTF-8 text (BOM)", {{0, H("EF BB BF")}}},
                {"UTF-16LE text (BOM)", {{0, H("FF FE")}}},
                {"UTF-16BE text (BOM)", {{0, H("FE FF")}}}}});
  return t;
}

}  // namespace

const std::vector<TEntry>& Table() {
  static const std::vector<TEntry> table = MakeTable();
  return table;
}

}  // namespace signature_table
