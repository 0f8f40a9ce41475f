// The head facts of every type held against real files and random bytes: a real file's head
// holds every known byte, hard and soft, of one alternative of its type (so the key search,
// which reads keys from these bytes, is never misled by a well-formed file), and random bytes
// hold none.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>

#include "engine/file_signatures.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Compares the start of a file with the bytes its type is known to have, and judges it Verified,
// Mismatch or Unchecked. HeadMatch does the work: it asks KnownPlaintextFor for the alternatives
// of the name's type at a given file size and picks the best match. The Check overloads feed it
// strings. The tests run it over the real samples, random bytes and hand-made edge cases, and the
// last one checks the table itself for the rules HeadMatch relies on.
enum class TCheckVerdict { Verified, Mismatch, Unchecked };
struct TCheckResult {
  // The default is the answer for a name without an entry in the table, where HeadMatch returns an
  // empty result.
  TCheckVerdict verdict = TCheckVerdict::Unchecked;
  // A view owns nothing, so the names in the table must outlive the result.
  std::string_view signature;  // Verified: the alternative; otherwise the type's name, if any
};

// Which alternative of the name's type a head (its first kSignatureHeadLength bytes) matches on
// every known byte it holds: the one that checked the most bits, so "JPEG (JFIF)" wins over the
// plain "JPEG" it includes. Unchecked when some alternative has no byte in the head, or the
// type's bytes are optional.
TCheckResult HeadMatch(const std::string& name, std::span<const std::uint8_t> head, std::uint64_t file_size) {
  // The size is passed on because some known bytes depend on it, such as the size field of a BMP.
  const auto set = KnownPlaintextFor(name, file_size);
  if (!set) return {};
  if (head.size() > kSignatureHeadLength) head = head.first(kSignatureHeadLength);
  const TKnownPlaintext* best = nullptr;
  int best_bits = 0;
  // Set when an alternative was neither confirmed nor refuted because no bit of it could be
  // compared.
  bool undecided = false;
  for (const TKnownPlaintext& alternative : set->alternatives) {
    int bits = 0;
    bool matches = true;
    for (const TKnownByte& b : alternative.bytes) {
      // A known byte past the end of a short head is skipped and counts neither for nor against.
      // The first 12 bytes of a PNG are thus still Verified when the stated size is that of the
      // whole file.
      if (b.offset >= head.size()) continue;
      // Only the bits in the mask are compared. With mask 0xF0 and value 0x40, a head byte of 0x47
      // matches and adds 4 bits to the score.
      matches = matches && (head[static_cast<std::size_t>(b.offset)] & b.mask) == b.value;
      bits += std::popcount(b.mask);
    }
    if (!matches) continue;
    undecided = undecided || bits == 0;
    // The comparison is strict, so on a tie the earlier alternative stays, and one with 0 bits
    // never becomes the best.
    if (bits > best_bits) {
      best = &alternative;
      best_bits = bits;
    }
  }
  // The order matters: a real match wins over an undecided alternative, and Mismatch is left for a
  // type that requires its bytes and has no alternative still possible. A type with no
  // alternatives at all for the given size also ends there, as the empty PNG in the cases below
  // does.
  if (best != nullptr) return {TCheckVerdict::Verified, best->name};
  if (undecided || !set->absence_is_mismatch) return {TCheckVerdict::Unchecked, set->type};
  return {TCheckVerdict::Mismatch, set->type};
}

// Every extension the program knows.
std::vector<std::string_view> KnownExtensions() {
  std::vector<std::string_view> extensions;
  // Extensions are gathered type by type, so a new entry in the table joins the tests that loop
  // over them without a change here.
  for (const TFileType& type : KnownTypes().Types())
    extensions.insert(extensions.end(), type.extensions.begin(), type.extensions.end());
  return extensions;
}

// Takes the size apart from the content, so that a test can pass a cut head, or state a size that
// disagrees with the bytes.
TCheckResult Check(const std::string& name, const std::string& content, std::uint64_t size) {
  return HeadMatch(name, AsBytes(content), size);
}
// For whole files only: the length of the content is taken as the file size.
TCheckResult Check(const std::string& name, const std::string& content) { return Check(name, content, content.size()); }

TEST(FileSignatures, EveryRealFileIsVerifiedAsItsOwnVariant) {
  // Maps a sample's name to the alternative that must win, not just to its type: plain.zip content
  // and empty.zip share a type but not a signature.
  const std::map<std::string, std::string> expected = {
      {"plain.png", "PNG"}, {"interlaced.png", "PNG"}, {"sixteen-bit.png", "PNG"},
      {"jfif.jpg", "JPEG (JFIF)"}, {"upper.JPEG", "JPEG (JFIF)"}, {"exif.jpg", "JPEG (Exif)"},
      {"89a.gif", "GIF (89a)"}, {"v5.bmp", "BMP"}, {"v3.bmp", "BMP"}, {"os2.bmp", "BMP"},
      {"little.tif", "TIFF (little-endian)"}, {"big.tiff", "TIFF (big-endian)"}, {"bigtiff.tif", "BigTIFF (little-endian)"},
      {"lossy.webp", "WebP (lossy)"}, {"lossless.webp", "WebP (lossless)"}, {"extended.webp", "WebP (extended)"},
      {"layers.psd", "PSD"}, {"large.psb", "PSB"}, {"image.heic", "ISO media (ftyp)"},
      {"video.mp4", "ISO media (ftyp)"}, {"audio.m4a", "ISO media (ftyp)"}, {"movie.mov", "QuickTime (ftyp)"},
      {"id3v23.mp3", "MP3 (ID3v2.3)"}, {"id3v24.mp3", "MP3 (ID3v2.4)"}, {"bare.mp3", "MP3 (frame)"},
      {"pcm.wav", "WAV"}, {"rf64.wav", "WAV (RF64)"}, {"clip.avi", "AVI"}, {"lossless.flac", "FLAC"},
      {"vorbis.ogg", "Ogg"}, {"v13.pdf", "PDF 1.x"}, {"v20.pdf", "PDF 2.x"},
      {"deflated.zip", "ZIP"}, {"empty.zip", "ZIP (empty)"}, {"app.jar", "ZIP"}, {"app.apk", "ZIP"},
      {"office.docx", "Office Open XML (ZIP)"}, {"office.xlsx", "Office Open XML (ZIP)"},
      {"office.pptx", "Office Open XML (ZIP)"}, {"office.odt", "OpenDocument text"},
      {"office.ods", "OpenDocument spreadsheet"}, {"office.odp", "OpenDocument presentation"},
      {"office.odg", "OpenDocument drawing"}, {"book.epub", "EPUB"},
      {"template.ott", "OpenDocument text template"}, {"template.ots", "OpenDocument spreadsheet template"},
      {"template.otp", "OpenDocument presentation template"}, {"unordered.epub", "EPUB (ZIP, another first entry)"},
      {"word.doc", "Compound file v3"}, {"sheet.xls", "Compound file v3"}, {"slides.ppt", "Compound file v3"},
      {"mail.msg", "Compound file v3"}, {"setup.msi", "Compound file v3"}, {"letter.rtf", "RTF"},
      {"rollback.sqlite", "SQLite 3"}, {"wal.sqlite3", "SQLite 3"}, {"cli.db3", "SQLite 3"}, {"archive.7z", "7z"},
      {"payload.txt.gz", "gzip"}, {"python.gz", "gzip"}, {"tree.tgz", "gzip"},
      {"declared.xml", "XML declaration"}, {"drawing.svg", "XML declaration"},
      {"bom.txt", "UTF-8 text (BOM)"}, {"bom.csv", "UTF-8 text (BOM)"}};
  std::set<std::string> types;
  for (const TSample& sample : SignatureSamples()) {
    const TCheckResult result = Check(sample.name, sample.content);
    EXPECT_EQ(result.verdict, TCheckVerdict::Verified) << sample.name;
    // A new sample must get a line in the map; this stops with its name before at() would throw.
    ASSERT_TRUE(expected.count(sample.name)) << "no expectation for " << sample.name;
    EXPECT_EQ(result.signature, expected.at(sample.name)) << sample.name;
    types.insert(std::string(KnownPlaintextFor(sample.name, sample.content.size())->type));
  }
  // Every entry is held against a real file, but RAR (no free tool writes it) and PST.
  std::set<std::string> without_sample;
  for (const std::string_view extension : KnownExtensions()) {
    // Any name with the extension will do, as the type is looked up by name and size. The result
    // is used without a check, so each known extension must have an entry at this size.
    const std::string type(KnownPlaintextFor(std::string("x.") + std::string(extension), 1 << 20)->type);
    if (!types.count(type)) without_sample.insert(type);
  }
  // The sets must be equal, so the test fails both when a type is added without a sample and when
  // one of these two gains a sample.
  EXPECT_EQ(without_sample, (std::set<std::string>{"RAR", "PST"}));
}

TEST(FileSignatures, RandomBytesAreAMismatchUnderEveryExtensionThatCanTell) {
  // For these types the known bytes are optional: a text without byte order mark is still a text,
  // so their absence proves nothing.
  const std::set<std::string> optional = {"xml", "svg", "txt", "csv", "tsv"};
  for (const std::string_view extension : KnownExtensions()) {
    const std::string name = std::string("random.") + std::string(extension);
    // The seeds are fixed, so a chance match with a short signature would show on every run, not
    // now and then.
    for (unsigned seed = 1; seed <= 30; ++seed) {
      const TCheckVerdict verdict = Check(name, Bytes(4096, seed)).verdict;
      EXPECT_EQ(verdict, optional.count(std::string(extension)) ? TCheckVerdict::Unchecked : TCheckVerdict::Mismatch)
          << name << " seed " << seed;
    }
  }
}

TEST(FileSignatures, WhatTheNameSizeAndHeadLengthDecide) {
  const std::string png = SignatureSample("plain.png").content;
  const std::string bmp = SignatureSample("v3.bmp").content;
  const std::string wav = SignatureSample("pcm.wav").content;
  // The right head followed by 200 other bytes; it is Verified only because HeadMatch cuts the
  // head at kSignatureHeadLength first.
  std::string head_plus = png.substr(0, kSignatureHeadLength) + Bytes(200);
  struct Case {
    const char* what;
    std::string name;
    std::string head;
    std::uint64_t size;
    TCheckVerdict verdict;
  };
  // Several rows differ in one input only. An empty head is Unchecked with the size of the real
  // PNG, since nothing could be compared, but a Mismatch with size 0. The same 12 bytes are
  // Verified as the start of a longer file and a Mismatch as the whole of one.
  const Case cases[] = {
      {"extension in upper case", "PHOTO.PNG", png, png.size(), TCheckVerdict::Verified},
      {"only the last extension counts", "photo.png.txt", png, png.size(), TCheckVerdict::Unchecked},
      {"a full stop before a separator is no extension", "dir.png/photo", png, png.size(), TCheckVerdict::Unchecked},
      {"an extension without entry", "notes.xyz", png, png.size(), TCheckVerdict::Unchecked},
      {"a PNG named as a JPEG", "photo.jpg", png, png.size(), TCheckVerdict::Mismatch},
      {"no leading bytes given", "photo.png", "", png.size(), TCheckVerdict::Unchecked},
      {"an empty file", "photo.png", "", 0, TCheckVerdict::Mismatch},
      {"too small to hold the IHDR chunk", "photo.png", png.substr(0, 12), 12, TCheckVerdict::Mismatch},
      {"head cut short of the known bytes", "photo.png", png.substr(0, 12), png.size(), TCheckVerdict::Verified},
      {"bytes past the head length are ignored", "photo.png", head_plus, png.size(), TCheckVerdict::Verified},
      {"BMP whose size field disagrees", "v3.bmp", bmp, bmp.size() + 1, TCheckVerdict::Mismatch},
      {"WAV whose RIFF size disagrees", "pcm.wav", wav, wav.size() - 2, TCheckVerdict::Mismatch},
      {"text without byte order mark", "notes.txt", "plain words\n", 12, TCheckVerdict::Unchecked},
      {"SVG without declaration", "d.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 41, TCheckVerdict::Unchecked},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.name, c.head, c.size).verdict, c.verdict) << c.what;
}

TEST(FileSignatures, EveryKnownByteLiesWithinTheHeadLength) {
  for (const std::string_view extension : KnownExtensions()) {
    const auto set = KnownPlaintextFor(std::string("x.") + std::string(extension), 1 << 20);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->alternatives.empty()) << extension;
    for (const TKnownPlaintext& alternative : set->alternatives) {
      for (const TKnownByte& b : alternative.bytes) {
        // HeadMatch drops what lies past this length, so a known byte out there would be skipped
        // without notice and never checked.
        EXPECT_LT(b.offset, kSignatureHeadLength) << alternative.name;
        // A value bit outside the mask could never match, as the head byte is masked first: with
        // mask 0xF0 and value 0x41, the masked byte always ends in 0.
        EXPECT_EQ(b.value & ~b.mask, 0) << alternative.name << " at " << b.offset;
      }
    }
  }
}

}  // namespace
