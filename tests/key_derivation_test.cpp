// Learning the key from an encrypted file and its original.
#include <gtest/gtest.h>

#include <cstdio>

#include <stdexcept>

#include "engine/decrypter_class.h"
#include "engine/key_choice.h"
#include "engine/key_derivation.h"
#include "engine/user_notice.h"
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
  void ShowNoKeyFound(const std::string& text) override { message = text; }
  [[noreturn]] void EndProcess(int exit_code) override { throw EndedProcess{exit_code}; }
  std::string shown_key;
  std::string message;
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
