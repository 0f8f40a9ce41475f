// The check of restored files, over real files: those Debian's packages put on this machine
// (tests/real_files.h) and those the format tools here write (tests/signature_samples.h). Each
// file is encrypted in memory with a seeded key and its kept ends decrypted with the key under
// test, as a decryption does.
#include "engine/restored_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/real_files.h"
#include "tests/signature_samples.h"

namespace {

using testing_support::ReadRealFile;
using testing_support::RealFileExtensions;
using testing_support::RealFiles;
using testing_support::UnpackedPackageFile;
using Key = std::array<std::uint8_t, 8>;

Key SeededKey(std::uint32_t seed) {
  std::mt19937 random(seed);
  Key key{};
  for (std::uint8_t& byte : key) byte = static_cast<std::uint8_t>(random());
  return key;
}

// A file as a decryption with `trial` sees it: encrypted with `key`, its first and last bytes
// kept after XOR with `trial`.
struct TDecrypted {
  std::vector<std::uint8_t> head, tail;
  std::uint64_t size = 0;
  TRestoredEnds Ends() const { return {head, tail, size}; }
};

TDecrypted Decrypt(const std::vector<std::uint8_t>& original, const Key& key, const Key& trial) {
  TDecrypted out;
  out.size = original.size();
  const auto piece = [&](std::size_t from, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t at = from + i;
      bytes[i] = static_cast<std::uint8_t>(original[at] ^ key[at % 8] ^ trial[at % 8]);
    }
    return bytes;
  };
  out.head = piece(0, std::min(original.size(), kCheckHeadLength));
  const std::size_t tail = std::min(original.size(), kCheckTailLength);
  out.tail = piece(original.size() - tail, tail);
  return out;
}

TRestoredCheck Check(const std::string& name, const std::vector<std::uint8_t>& original, const Key& key, const Key& trial) {
  return CheckRestored(name, Decrypt(original, key, trial).Ends());
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Single-bit errors in a key: 64 keys, each off in one bit.
std::vector<Key> OneBitOff(const Key& key) {
  std::vector<Key> keys;
  for (int bit = 0; bit < 64; ++bit) {
    Key off = key;
    off[static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(off[static_cast<std::size_t>(bit / 8)] ^ (1U << (bit % 8)));
    keys.push_back(off);
  }
  return keys;
}

TEST(RestoredCheck, FilesShorterThanTheirTypesFactsAreTooShortNeverMismatch) {
  const Key key = SeededKey(1);
  struct TCase {
    const char* name;
    std::string content;
  };
  const TCase cases[] = {
      {"empty.png", ""},
      {"five.png", std::string("\x89PNG\r", 5)},
      {"sig-only.png", std::string("\x89PNG\r\n\x1A\n", 8)},
      {"pd.pdf", "%PD"},
      {"pdf-head.pdf", "%PDF-1"},
      {"empty.docx", ""},
      {"local.zip", "PK\x03\x04"},
      {"magic.gz", "\x1F\x8B\x08"},
      {"soi.jpg", "\xFF\xD8"},
      {"head.gif", "GIF89a"},
      {"bm.bmp", "BM\x10\0\0\0"},
      {"empty.sqlite", ""},
      {"sig.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
      {"sig.7z", "7z\xBC\xAF\x27\x1C"},
      {"page.oga", "OggS"},
      {"ii.tif", "II"},
      {"riff.wav", "RIFF"},
  };
  for (const TCase& c : cases) {
    // Noise of the same length too: too short is about the length, not what the bytes say.
    for (const Key& trial : {key, SeededKey(2)}) {
      const TRestoredCheck check = Check(c.name, Bytes(c.content), key, trial);
      EXPECT_EQ(check.verdict, TRestoredVerdict::TooShort) << c.name;
      EXPECT_EQ(check.key_bytes_tested, 0) << c.name;
    }
  }
  EXPECT_EQ(RestoredVerdictText(TRestoredVerdict::TooShort), "unchecked (too short)");
}

TEST(RestoredCheck, TextAndUnknownTypesStayUncheckedWhateverTheyHold) {
  const Key key = SeededKey(3);
  for (const char* name : {"notes.txt", "table.csv", "drawing.svg", "data.xml", "archive.unknown", "noextension"}) {
    for (const Key& trial : {key, SeededKey(4)}) {
      const TRestoredCheck check = Check(name, Bytes("<?xml version=\"1.0\"?>\nplain words, nothing fixed\n"), key, trial);
      EXPECT_EQ(check.verdict, TRestoredVerdict::Unchecked) << name;
      EXPECT_EQ(check.key_bytes_tested, 0) << name;
    }
  }
  EXPECT_EQ(CheckRestored("a.txt", {}).type, "Text");
  EXPECT_EQ(CheckRestored("a.unknown", {}).type, "");
}

TEST(RestoredCheck, KeyBytesAreNamedInRanges) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x00, "no key byte"}, {0x20, "key byte 5"}, {0x4F, "key bytes 0-3, 6"}, {0xFF, "key bytes 0-7"}, {0xA5, "key bytes 0, 2, 5, 7"}};
  for (const auto& [mask, text] : cases) EXPECT_EQ(KeyBytesText(mask), text);
  EXPECT_EQ(RestoredVerdictText(TRestoredVerdict::PartlyChecked), "partly checked");
}

TEST(RestoredCheck, EndsKeptShorterThanTheFileHasAreNotJudged) {
  const std::vector<std::uint8_t> head(100, 0);
  const TRestoredCheck check = CheckRestored("a.png", {head, head, 1000000});
  EXPECT_EQ(check.verdict, TRestoredVerdict::Unchecked);
}

// The BMPs fp-compiler ships whose size field is one less than their length: that field is no
// fact, so they neither mismatch with the right key nor verify with any key.
TEST(RestoredCheck, BmpSizeFieldNeitherRefusesNorConfirms) {
  int seen = 0;
  for (const auto& path : RealFiles("bmp")) {
    const std::vector<std::uint8_t> bmp = ReadRealFile(path, "bmp");
    ASSERT_GE(bmp.size(), 26U) << path;
    const std::uint32_t field = static_cast<std::uint32_t>(bmp[2] | bmp[3] << 8 | bmp[4] << 16 | bmp[5] << 24);
    if (field == bmp.size()) continue;
    ++seen;
    const Key key = SeededKey(5);
    const TRestoredCheck right = Check("x.bmp", bmp, key, key);
    EXPECT_NE(right.verdict, TRestoredVerdict::Mismatch) << path << ": " << right.reason;
    EXPECT_NE(right.verdict, TRestoredVerdict::Verified) << path;
    for (const Key& off : OneBitOff(key)) EXPECT_NE(Check("x.bmp", bmp, key, off).verdict, TRestoredVerdict::Verified) << path;
  }
  if (seen == 0) GTEST_SKIP() << "no BMP with a size field other than its length here (fp-compiler)";
}

// Damage that a right key cannot explain, at places a check reads: each is a mismatch.
TEST(RestoredCheck, DamagedStructureIsAMismatchWithItsReason) {
  if (RealFiles("png").empty()) GTEST_SKIP() << "none of Debian's files are on this system";
  const Key key = SeededKey(6);
  struct TCase {
    const char* extension;
    std::size_t offset;    // counted from the start, or from the end when from_end
    bool from_end;
    const char* reason;    // part of the reason given
  };
  const TCase cases[] = {
      {"png", 20, false, "CRC-32"},         // inside IHDR
      {"png", 0, false, "signature"},
      {"docx", 100, false, "entry 1"},      // inside the first entry's data
      {"jar", 0, false, "ZIP entry"},
      {"pdf", 1, false, "%PDF-"},
      {"gz", 30, false, "gzip"},            // only files kept whole: see below
      {"oga", 100, false, "CRC of the Ogg page"},  // inside the second page
  };
  for (const TCase& c : cases) {
    bool tried = false;
    for (const auto& path : RealFiles(c.extension, 8)) {
      std::vector<std::uint8_t> bytes = ReadRealFile(path, c.extension);
      if (bytes.size() <= c.offset + 64 || (std::string(c.extension) == "gz" && bytes.size() > kCheckHeadLength)) continue;
      const std::string name = "x." + std::string(c.extension);
      if (Check(name, bytes, key, key).verdict == TRestoredVerdict::Mismatch) continue;
      tried = true;
      bytes[c.from_end ? bytes.size() - 1 - c.offset : c.offset] ^= 0x10;
      const TRestoredCheck damaged = Check(name, bytes, key, key);
      EXPECT_EQ(damaged.verdict, TRestoredVerdict::Mismatch) << path << " at " << c.offset;
      if (damaged.verdict == TRestoredVerdict::Mismatch && std::string(c.extension) != "gz") {
        EXPECT_NE(damaged.reason.find(c.reason), std::string::npos) << path << ": " << damaged.reason;
      }
      break;
    }
    if (!tried) ADD_FAILURE() << "no real ." << c.extension << " file to damage";
  }
}

struct TTally {
  int files = 0, verified = 0, partly = 0, unchecked = 0, too_short = 0;
};

// With the right key no real file is a mismatch; per type, how many verify.
TEST(RestoredCheckCorpus, RightKeyNeverMismatchesARealFile) {
  const Key key = SeededKey(7);
  std::map<std::string, TTally> tallies;
  int total = 0;
  for (const std::string_view extension : RealFileExtensions()) {
    const std::string name = "restored." + std::string(extension);
    for (const auto& path : RealFiles(extension)) {
      const std::vector<std::uint8_t> bytes = ReadRealFile(path, extension);
      const TRestoredCheck check = Check(name, bytes, key, key);
      EXPECT_NE(check.verdict, TRestoredVerdict::Mismatch) << path << ": " << check.reason;
      TTally& t = tallies[std::string(extension)];
      ++t.files;
      ++total;
      t.verified += check.verdict == TRestoredVerdict::Verified;
      t.partly += check.verdict == TRestoredVerdict::PartlyChecked;
      t.unchecked += check.verdict == TRestoredVerdict::Unchecked;
      t.too_short += check.verdict == TRestoredVerdict::TooShort;
    }
  }
  if (total == 0) GTEST_SKIP() << "none of Debian's files are on this system";
  for (const auto& [extension, t] : tallies)
    std::cout << "  ." << extension << ": " << t.files << " files, " << t.verified << " verified, " << t.partly
              << " partly checked, " << t.unchecked << " unchecked, " << t.too_short << " too short\n";
  EXPECT_GE(tallies.size(), 12U);
  EXPECT_GE(total, 300);
  // The types whose structure fixes every key byte verify their real files.
  for (const char* full : {"png", "pdf", "gz", "jar", "zip", "docx", "oga"})
    EXPECT_GT(tallies[full].verified, 0) << "." << full << ": no real file verifies";
}

// With each of the 64 one-bit-off keys, no real file verifies: a key byte counts as tested only
// when a wrong bit in it is seen.
TEST(RestoredCheckCorpus, NoOneBitOffKeyVerifiesARealFile) {
  const Key key = SeededKey(8);
  int verified_with_right_key = 0;
  for (const std::string_view extension : RealFileExtensions()) {
    const std::string name = "restored." + std::string(extension);
    for (const auto& path : RealFiles(extension, 12)) {
      const std::vector<std::uint8_t> bytes = ReadRealFile(path, extension);
      if (Check(name, bytes, key, key).verdict != TRestoredVerdict::Verified) continue;
      ++verified_with_right_key;
      for (const Key& off : OneBitOff(key)) {
        const TRestoredCheck check = Check(name, bytes, key, off);
        EXPECT_NE(check.verdict, TRestoredVerdict::Verified) << path;
        EXPECT_NE(check.key_bytes_tested, 0xFF) << path;
      }
    }
  }
  if (verified_with_right_key == 0) GTEST_SKIP() << "none of Debian's files are on this system";
}

// A key wrong in one whole byte (any value, drawn with a seed) verifies no real file either:
// no fact may hold because a wrong byte happens to meet two copies of a field alike.
TEST(RestoredCheckCorpus, NoKeyWrongInOneByteVerifiesARealFile) {
  const Key key = SeededKey(10);
  std::mt19937 random(11);
  int verified_with_right_key = 0;
  for (const std::string_view extension : RealFileExtensions()) {
    const std::string name = "restored." + std::string(extension);
    for (const auto& path : RealFiles(extension, 4)) {
      const std::vector<std::uint8_t> bytes = ReadRealFile(path, extension);
      if (Check(name, bytes, key, key).verdict != TRestoredVerdict::Verified) continue;
      ++verified_with_right_key;
      for (std::size_t p = 0; p < 8; ++p) {
        for (int draw = 0; draw < 12; ++draw) {
          Key wrong = key;
          wrong[p] = static_cast<std::uint8_t>(wrong[p] ^ (1 + random() % 255));
          EXPECT_NE(Check(name, bytes, key, wrong).verdict, TRestoredVerdict::Verified) << path << " key byte " << p;
        }
      }
    }
  }
  if (verified_with_right_key == 0) GTEST_SKIP() << "none of Debian's files are on this system";
}

// The files this machine's tools write for every type (SQLite, 7z, compound files, TIFF, ...):
// the right key never mismatches, a one-bit-off key never verifies.
TEST(RestoredCheckSamples, RightKeyFitsOneBitOffKeyNeverVerifies) {
  const Key key = SeededKey(9);
  for (const testing_support::TSample& sample : testing_support::SignatureSamples()) {
    const std::vector<std::uint8_t> bytes = Bytes(sample.content);
    const TRestoredCheck right = Check(sample.name, bytes, key, key);
    EXPECT_NE(right.verdict, TRestoredVerdict::Mismatch) << sample.name << ": " << right.reason;
    std::cout << "  " << sample.name << ": " << RestoredVerdictText(right.verdict) << " ("
              << KeyBytesText(right.key_bytes_tested) << ")\n";
    for (const Key& off : OneBitOff(key))
      EXPECT_NE(Check(sample.name, bytes, key, off).verdict, TRestoredVerdict::Verified) << sample.name;
  }
}

}  // namespace

namespace {

// The first real file of the extension whose content passes `wanted`, or nothing.
std::vector<std::uint8_t> RealFileWhere(std::string_view extension,
                                        const std::function<bool(const std::vector<std::uint8_t>&)>& wanted) {
  for (const auto& path : RealFiles(extension, 400)) {
    std::vector<std::uint8_t> bytes = ReadRealFile(path, extension);
    if (!bytes.empty() && wanted(bytes)) return bytes;
  }
  return {};
}

bool BeginsWith(const std::vector<std::uint8_t>& bytes, std::string_view lead) {
  return bytes.size() >= lead.size() && std::equal(lead.begin(), lead.end(), bytes.begin(),
                                                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::vector<std::uint8_t> ZlibOf(const std::vector<std::uint8_t>& plain) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> packed(length);
  if (compress2(packed.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) return {};
  packed.resize(length);
  return packed;
}

}  // namespace

// Real files under names that are not their type's, and real variants of a type: with the right
// key the content decides (checked as what it is, or at worst unchecked), never a mismatch; with
// a key one bit off none verifies. A content no known type fits, under a name whose type it
// contradicts, stays a mismatch.
TEST(RestoredCheck, TheContentDecidesTheVerdictOfRealAndMislabelledFiles) {
  const auto any = [](const std::vector<std::uint8_t>&) { return true; };
  const std::vector<std::uint8_t> png = RealFileWhere("png", [](const auto& b) { return b.size() > 2000; });
  const std::vector<std::uint8_t> jar = RealFileWhere("jar", any);
  const std::vector<std::uint8_t> pdf = RealFileWhere("pdf", any);
  const std::vector<std::uint8_t> oga = RealFileWhere("oga", any);
  const std::vector<std::uint8_t> rifx = RealFileWhere("wav", [](const auto& b) { return BeginsWith(b, "RIFX"); });
  const std::vector<std::uint8_t> rtf = RealFileWhere("rtf", any);
  // Really so named by its writers: a JPEG under a .png name.
  const std::vector<std::uint8_t> jpeg_named_png =
      UnpackedPackageFile("cacti", "/usr/share/doc/cacti/html/images/single-syslog-deployment.png");
  if (png.empty() || jar.empty() || pdf.empty() || oga.empty() || rifx.empty() || rtf.empty() || jpeg_named_png.empty()) {
    GTEST_SKIP() << "the packages tools/setup.sh installs are not all here";
  }
  // An RTF as some writers leave it, without the version number after "{\rtf".
  const std::vector<std::uint8_t> unversioned = Bytes("{\\rtf\\ansi\\deff0" + std::string(rtf.begin() + 6, rtf.end()));
  const std::vector<std::uint8_t> zlib = ZlibOf(png);
  struct TCase {
    const char* what;
    const std::vector<std::uint8_t>& content;
    const char* name;
    TRestoredVerdict verdict;
    const char* type;          // the name's type
    const char* content_type;  // what the content was judged as; "" for the name's type
  };
  const std::vector<std::uint8_t> text = Bytes(std::string(3000, 'a') + "\nplain words, no picture\n");
  const TCase cases[] = {
      {"a JPEG that its package names .png", jpeg_named_png, "single-syslog-deployment.png", TRestoredVerdict::Verified,
       "PNG", "JPEG"},
      {"a PNG named .jpg", png, "photo.jpg", TRestoredVerdict::Verified, "JPEG", "PNG"},
      {"a PNG named .gif", png, "anim.gif", TRestoredVerdict::Verified, "GIF", "PNG"},
      {"a Java archive named .pdf", jar, "manual.pdf", TRestoredVerdict::Verified, "PDF", "ZIP"},
      {"a PDF named .docx", pdf, "letter.docx", TRestoredVerdict::Verified, "ZIP", "PDF"},
      {"an Ogg sound named .wav", oga, "bell.wav", TRestoredVerdict::Verified, "WAV", "Ogg"},
      {"a big-endian RIFX WAV", rifx, "sound.wav", TRestoredVerdict::PartlyChecked, "WAV", ""},
      {"an RTF", rtf, "letter.rtf", TRestoredVerdict::Unchecked, "RTF", ""},
      {"an RTF without version number", unversioned, "letter.rtf", TRestoredVerdict::Unchecked, "RTF", ""},
      {"an RTF named .doc", rtf, "letter.doc", TRestoredVerdict::Unchecked, "Compound file", "RTF"},
      {"a bare zlib stream named .gz", zlib, "data.gz", TRestoredVerdict::Verified, "gzip", "zlib"},
      {"text named .png", text, "notes.png", TRestoredVerdict::Mismatch, "PNG", ""},
      {"text named .jpg", text, "notes.jpg", TRestoredVerdict::Mismatch, "JPEG", ""},
  };
  const Key key = SeededKey(11);
  for (const TCase& c : cases) {
    const TRestoredCheck check = Check(c.name, c.content, key, key);
    EXPECT_EQ(RestoredVerdictText(check.verdict), RestoredVerdictText(c.verdict)) << c.what << ": " << check.reason;
    EXPECT_EQ(check.type, c.type) << c.what;
    EXPECT_EQ(check.content_type, c.content_type) << c.what;
    for (const Key& off : OneBitOff(key)) EXPECT_NE(Check(c.name, c.content, key, off).verdict, TRestoredVerdict::Verified) << c.what;
  }
}

// Every WAV file of SciPy's test sounds, all kinds written by real libraries, with the right key.
TEST(RestoredCheckCorpus, NoRealSoundIsAMismatch) {
  const Key key = SeededKey(12);
  int seen = 0;
  for (const auto& path : RealFiles("wav", 400)) {
    const std::vector<std::uint8_t> bytes = ReadRealFile(path, "wav");
    ++seen;
    const TRestoredCheck check = Check("sound.wav", bytes, key, key);
    EXPECT_NE(check.verdict, TRestoredVerdict::Mismatch) << path << ": " << check.reason;
  }
  if (seen == 0) GTEST_SKIP() << "no real WAV file here (python3-scipy)";
}
