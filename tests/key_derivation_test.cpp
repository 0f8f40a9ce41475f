// Learning the key from an encrypted file and its original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "engine/decrypter_class.h"
#include "engine/key_choice.h"
#include "engine/key_derivation.h"
#include "engine/user_notice.h"
#include "tests/real_files.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

struct EndedProcess {
  int code;
};

class RecordingNotice final : public TUserNotice {
 public:
  void ShowKeyFound(const std::string& key_text, const std::string& text) override {
    shown_key = key_text;
    message = text;
  }
  bool OfferUnprovenKey(const std::string& key_text, const std::string& text) override {
    offered_key = key_text;
    message = text;
    return take_unproven_key;
  }
  void ShowNoKeyFound(const std::string& text) override { message = text; }
  [[noreturn]] void EndProcess(int exit_code) override { throw EndedProcess{exit_code}; }
  std::string shown_key;
  std::string offered_key;
  std::string message;
  bool take_unproven_key = true;
};

class KeyDerivation : public ::testing::Test {
 protected:
  void MakePair(std::size_t size = 2000) {
    original = dir / "photo.jpg";
    encrypted = dir / "photo.jpg.zonk";
    const std::string data = Bytes(size);
    WriteFile(original, data);
    WriteFile(encrypted, Xor(data));
  }
  TempDir dir;
  std::string original;
  std::string encrypted;
};

TEST_F(KeyDerivation, EitherOrderGivesTheSameKey) {
  MakePair();
  EXPECT_EQ(DeriveKeyFromPair(encrypted, original), kKey);
  EXPECT_EQ(DeriveKeyFromPair(original, encrypted), kKey);
}

TEST_F(KeyDerivation, BothBearingTheExtensionIsAccepted) {
  MakePair();
  const std::string renamed = dir / "copy.zonk";
  WriteFile(renamed, ReadFile(original));
  EXPECT_EQ(DeriveKeyFromPair(encrypted, renamed), kKey);
}

// The one step both front ends take their key from: a pair and the key typed give the same key,
// each with its origin (only the pair proves it), and a pair that gives none says why.
TEST_F(KeyDerivation, OneStepChoosesTheKeyForEveryFrontEnd) {
  MakePair();
  using TKind = TKeySource::TKind;
  const TKeyChoice pair = ChooseKeyFrom({TKind::Pair, original, encrypted});
  EXPECT_EQ(pair.key, kKey);
  EXPECT_EQ(pair.origin, TKeyOrigin::Pair);
  const TKeyChoice typed = ChooseKeyFrom({TKind::GivenKey, KeyText(kKey), {}});
  EXPECT_EQ(typed.key, kKey);
  EXPECT_EQ(typed.origin, TKeyOrigin::GivenKey);
  const TKeyChoice none = ChooseKeyFrom({TKind::Pair, original, original});
  EXPECT_FALSE(none.key);
  EXPECT_EQ(none.failure, "neither file of the pair ends in .zonk, so neither is an encrypted file");
}

TEST_F(KeyDerivation, ExactlySampleLengthIsEnoughAndOneByteLessIsNot) {
  MakePair(640);
  EXPECT_EQ(DeriveKeyFromPair(encrypted, original), kKey);
  MakePair(639);
  EXPECT_FALSE(DeriveKeyFromPair(encrypted, original));
  // Only the counterpart too short.
  MakePair(2000);
  WriteFile(original, ReadFile(original).substr(0, 639));
  EXPECT_FALSE(DeriveKeyFromPair(encrypted, original));
}

TEST_F(KeyDerivation, IdenticalSamplesGiveTheAllZeroKey) {
  const std::string data = Bytes(700);
  WriteFile(dir / "a.zonk", data);
  WriteFile(dir / "a", data);
  const auto key = DeriveKeyFromPair(dir / "a.zonk", dir / "a");
  ASSERT_TRUE(key);
  EXPECT_EQ(KeyText(*key), "0000000000000000");
}

TEST_F(KeyDerivation, RefusesPairsThatYieldNoKey) {
  MakePair();
  const std::string plain_copy = dir / "other.jpg";
  WriteFile(plain_copy, ReadFile(encrypted));
  std::string broken = ReadFile(encrypted);
  broken[639] = static_cast<char>(broken[639] ^ 1);
  WriteFile(dir / "broken.zonk", broken);
  MakeDirs(dir / "folder.zonk");

  struct Case {
    const char* what;
    std::string first;
    std::string second;
  };
  const Case cases[] = {
      {"no arguments", "", ""},
      {"one argument", encrypted, ""},
      {"neither bears the extension", plain_copy, original},
      {"a folder", dir / "folder.zonk", original},
      {"a missing file", dir / "missing.zonk", original},
      {"the same file twice", encrypted, encrypted},
      {"period broken at the last sample byte", dir / "broken.zonk", original},
  };
  for (const Case& c : cases) EXPECT_FALSE(DeriveKeyFromPair(c.first, c.second)) << c.what;
}

TEST_F(KeyDerivation, AFileHeldOpenElsewhereYieldsNoKey) {
  MakePair();
  for (const bool for_writing : {false, true}) {
    HeldOpenByChild holder(original, for_writing);
    EXPECT_FALSE(DeriveKeyFromPair(encrypted, original)) << "held for " << (for_writing ? "writing" : "reading");
  }
  EXPECT_EQ(DeriveKeyFromPair(encrypted, original), kKey);
}

TEST_F(KeyDerivation, TheDecrypterShowsTheKeyAndIgnoresFurtherArguments) {
  MakePair();
  RecordingNotice notice;
  RecordingLog log;
  TDecrypterClass decrypter(log.Function(), {"program", original, encrypted, "ignored"}, notice);
  EXPECT_EQ(decrypter.GetDecryptionKey(), kKey);
  EXPECT_TRUE(decrypter.KeyIsProven());
  EXPECT_EQ(notice.shown_key, "3A9100FF5C17E468");
  EXPECT_NE(notice.message.find("given file:\r\n\r\nEncryption key: 3A9100FF5C17E468\r\n\r\nPlease keep"),
            std::string::npos);
  EXPECT_TRUE(log.lines.empty());
}

// The front end shows the no-key message and chooses the exit code: the engine ends nothing,
// so whatever the caller holds (a log file made at the start) is still cleaned up.
TEST_F(KeyDerivation, WithoutAKeyTheDecrypterReportsItAndEndsNothing) {
  RecordingNotice notice;
  RecordingLog log;
  const TDecrypterClass decrypter(log.Function(), {"program"}, notice);
  EXPECT_FALSE(decrypter.HasKey());
  EXPECT_TRUE(notice.message.empty());
  EXPECT_TRUE(notice.shown_key.empty());
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace

namespace {

// A PDF of one page object after `filler` bytes of comment, with its cross-reference table and
// trailer where "startxref" says.
std::string SmallPdf(std::size_t filler) {
  std::string pdf = "%PDF-1.4\n%" + std::string(filler, 'x') + "\n";
  const std::size_t object = pdf.size();
  pdf += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t xref = pdf.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object);
  pdf += "xref\n0 2\n0000000000 65535 f \n" + std::string(entry) + "trailer\n<< /Size 2 /Root 1 0 R >>\n";
  return pdf + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// The window started with exactly one file: an encrypted file whose own head and end test every
// key byte gives the key box; any other single file gives the no-key box and exit code 1.
TEST(WindowStartUp, OneEncryptedFileThatConfirmsTheKeyByItselfGivesIt) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    bool key_found;
  };
  const Case cases[] = {
      {"an encrypted PNG", "photo.png.zonk", Xor(PngLike()), true},
      {"an encrypted PNG, upper-case extensions", "PHOTO.PNG.ZONK", Xor(PngLike()), true},
      {"an encrypted PNG cut short", "cut.png.zonk", Xor(PngLike()).substr(0, 12), false},
      {"random bytes named as a PNG", "noise.png.zonk", Bytes(3000), false},
      {"an encrypted file of a type that fixes too few bytes", "paper.pdf.zonk", Xor("%PDF-1.7\n" + Bytes(3000)), false},
      // The head fixes key bytes 0-6 only: the trailer at the end and the table it points to do the rest.
      {"an encrypted PDF whose end settles it", "report.pdf.zonk", Xor(SmallPdf(3000)), true},
      {"an encrypted PDF whose end was cut off", "cut.pdf.zonk", Xor(SmallPdf(3000).substr(0, 3100)), false},
      {"an encrypted file without known type", "data.dat.zonk", Xor(Bytes(3000)), false},
      {"a PNG without the family's extension", "photo.png", Xor(PngLike()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.name, c.content);
    RecordingNotice notice;
    RecordingLog log;
    if (c.key_found) {
      const TDecrypterClass decrypter(log.Function(), {"decrypt_Quorvale", dir / c.name}, notice);
      EXPECT_EQ(decrypter.GetDecryptionKey(), kKey);
      EXPECT_EQ(decrypter.KeyOrigin(), TKeyOrigin::EncryptedFileAlone);
      EXPECT_FALSE(decrypter.KeyIsProven());
      EXPECT_EQ(notice.shown_key, KeyText(kKey));
      EXPECT_NE(notice.message.find("Encryption key: " + KeyText(kKey)), std::string::npos) << notice.message;
    } else {
      const TDecrypterClass decrypter(log.Function(), {"decrypt_Quorvale", dir / c.name}, notice);
      EXPECT_FALSE(decrypter.HasKey());
      EXPECT_TRUE(notice.shown_key.empty());
    }
  }
}

// A file held open elsewhere is not read, as with the pair.
TEST(WindowStartUp, AnEncryptedFileInUseElsewhereGivesNoKey) {
  TempDir dir;
  WriteFile(dir / "photo.png.zonk", Xor(PngLike()));
  const HeldOpenByChild holder(dir / "photo.png.zonk", /*for_writing=*/true);
  EXPECT_FALSE(DeriveKeyFromEncryptedFile(dir / "photo.png.zonk"));
}

}  // namespace

namespace {

std::string TextOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The first `count` real text files of documentation (prose, as a victim's notes and letters) of
// at least `minimum` bytes. (Tables of numbers can give a wrong key, which their first line then
// shows garbled: a person judges it.)
std::vector<std::string> RealTexts(std::size_t count, std::size_t minimum) {
  std::vector<std::string> texts;
  for (const auto& path : RealFiles("txt", 40)) {
    if (texts.size() == count) break;
    if (path.string().rfind("/usr/share/doc/", 0) != 0) continue;
    std::string text = TextOf(ReadRealFile(path, "txt"));
    if (text.size() >= minimum) texts.push_back(std::move(text));
  }
  return texts;
}

// The first line of a plain text as a person would read it, from the plaintext itself.
std::string FirstLineOf(const std::string& plain) {
  std::string line = plain.substr(0, plain.find_first_of("\r\n"));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
  }
  return line.substr(0, kFirstLineLength);
}

// One encrypted file dropped alone: a file that settles the key by its own head and end gives
// it as found; a text file (text, XML) that settles nothing gives the key its text supports, as
// unproven, with its evidence and first lines; too little text, bytes that are not text, and text
// under a name of another type give no key.
TEST(KeyChoice, OneEncryptedFileAloneGivesAFoundKeyAnUnprovenOneOrNone) {
  const std::vector<std::string> texts = RealTexts(2, 2048);
  const std::vector<std::filesystem::path> pngs = RealFiles("png", 1);
  if (texts.size() < 2 || pngs.empty()) GTEST_SKIP() << "Debian's text and PNG files are not on this system";
  const std::string text = texts.front();
  const std::string png = TextOf(ReadRealFile(pngs.front(), "png"));
  TempDir dir;
  struct Case {
    const char* what;
    std::string name;
    std::string plain;
    std::optional<TKeyOrigin> origin;  // std::nullopt: no key
  };
  const Case cases[] = {
      {"a real text file", "notes.txt.zonk", text, TKeyOrigin::TextStatistics},
      {"another real text file, with a CSV name", "table.csv.zonk", texts[1], TKeyOrigin::TextStatistics},
      {"a real PNG file", "photo.png.zonk", png, TKeyOrigin::EncryptedFileAlone},
      {"too little text", "short.txt.zonk", text.substr(0, 8 * kTextBytesPerPosition - 8), std::nullopt},
      {"random bytes named as text", "noise.txt.zonk", Bytes(4096, 7), std::nullopt},
      {"a real PNG file named as text", "photo.txt.zonk", png, std::nullopt},
      {"text named as a type whose bytes are fixed", "paper.pdf.zonk", text, std::nullopt},
      {"text named as no known type", "notes.dat.zonk", text, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.name, Xor(c.plain));
    const TKeyChoice choice = ChooseKeyFrom({TKeySource::TKind::EncryptedFileAlone, dir / c.name, {}});
    if (!c.origin) {
      EXPECT_FALSE(choice.key);
      EXPECT_FALSE(choice.text_evidence);
      continue;
    }
    EXPECT_EQ(choice.key, kKey);
    EXPECT_EQ(choice.origin, *c.origin);
    EXPECT_EQ(choice.text_evidence.has_value(), *c.origin == TKeyOrigin::TextStatistics);
    if (!choice.text_evidence) continue;
    EXPECT_EQ(choice.text_evidence->files, 1u);
    EXPECT_EQ(choice.text_evidence->bytes, std::min(c.plain.size(), kTextHeadLength));
    ASSERT_FALSE(choice.first_lines.empty());
    EXPECT_EQ(choice.first_lines.front(), FirstLineOf(c.plain));
  }
}

// The window's decrypter offers a key from text instead of calling it found, takes it only when
// the user accepts, and marks it as the key that deletes nothing.
TEST(KeyChoice, TheWindowOffersAKeyFromTextAsUnprovenAndTakesItOnlyWhenAccepted) {
  const std::vector<std::string> texts = RealTexts(1, 2048);
  if (texts.empty()) GTEST_SKIP() << "none of Debian's text files are on this system";
  TempDir dir;
  WriteFile(dir / "notes.txt.zonk", Xor(texts.front()));
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "accepted" : "declined");
    RecordingNotice notice;
    notice.take_unproven_key = accepted;
    RecordingLog log;
    const TDecrypterClass decrypter(log.Function(), {"decrypt_Quorvale", dir / "notes.txt.zonk"}, notice);
    EXPECT_TRUE(notice.shown_key.empty()) << "a key from text is never shown as found";
    EXPECT_EQ(notice.offered_key, KeyText(kKey));
    const std::string parts[] = {"Encryption key (unproven): " + KeyText(kKey), "no check can prove a key",
                                 "    " + FirstLineOf(texts.front()), "no encrypted file is deleted",
                                 "share of valid text per key byte: "};
    for (const std::string& part : parts) {
      EXPECT_NE(notice.message.find(part), std::string::npos) << part << "\n" << notice.message;
    }
    for (const char* placeholder : {"%key%", "%bytes%", "%shares%", "%lines%"}) {
      EXPECT_EQ(notice.message.find(placeholder), std::string::npos) << placeholder;
    }
    EXPECT_EQ(decrypter.HasKey(), accepted);
    if (accepted) {
      EXPECT_EQ(decrypter.GetDecryptionKey(), kKey);
      EXPECT_TRUE(decrypter.KeyIsFromText());
      EXPECT_FALSE(decrypter.KeyIsProven());
    }
  }
}

}  // namespace
