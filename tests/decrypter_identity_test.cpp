// The decrypter's identity, its option, and which names it takes.
#include <gtest/gtest.h>

#include "engine/decrypter_class.h"
#include "engine/decrypter_setting.h"
#include "engine/utils.h"
#include "tests/test_support.h"

namespace {

using testing_support::kKey;
using testing_support::RecordingLog;

TEST(FileMatchesCriteria, AcceptsOnlyTheFamilysExtensionOnTheLastName) {
  struct Case {
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      {"photo.jpg.zonk", true},
      {"PHOTO.JPG.ZONK", true},
      {"a.Zonk", true},
      {".zonk", true},
      {"/home/user/docs/report.pdf.zonk", true},
      {"a.zonk.bak", false},
      {"noextension", false},
      {"endsinstop.", false},
      {"a.zon", false},
      {"a.zonkk", false},
      {"", false},
      {"/home/dir.zonk/a", false},
      {"C:\\dir.zonk\\a", false},
      {"dir.zonk/", false},
      {"a.zonk;", false},
      {"a.*.zonk;", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDecrypterClass::FileMatchesCriteria(c.name), c.expected) << c.name;
  }
}

TEST(OutputName, DropsTheLastExtensionOnly) {
  EXPECT_EQ(OutputNameFor("/x/photo.jpg.zonk"), "/x/photo.jpg");
  EXPECT_EQ(OutputNameFor("/x/a.b.c.zonk"), "/x/a.b.c");
  EXPECT_EQ(OutputNameFor("/x.d/name"), "/x.d/name");
  EXPECT_EQ(OutputNameFor("/x/.zonk"), "/x/");
}

// The test of the name, the output name and the type read from the extension all see the same
// extension: a full stop in a folder name, or one followed by a separator, starts none.
TEST(FileNames, OneRuleForTheExtension) {
  struct Case {
    const char* name;
    const char* extension;  // as the type lookup reads it
    const char* output;
  };
  const Case cases[] = {
      {"photo.JPG.zonk", "zonk", "photo.JPG"},
      {"/d/photo.JPG", "jpg", "/d/photo"},
      {"/d.x/name", "", "/d.x/name"},
      {"C:\\d.x\\name", "", "C:\\d.x\\name"},
      {"a.b:c", "", "a.b:c"},
      {"endsinstop.", "", "endsinstop"},
      {".zonk", "zonk", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(OutputNameFor(c.name), c.output) << c.name;
    EXPECT_EQ(HasTargetedExtension(c.name), std::string(c.extension) == "zonk") << c.name;
  }
}

TEST(DecrypterIdentity, FixedTextsAndTheOneOption) {
  RecordingLog log;
  TDecrypterClass decrypter(log.Function(), kKey);
  EXPECT_EQ(decrypter.GetMalwareName(), "Quorvale");
  EXPECT_EQ(decrypter.GetTargettedFileExtensions(), "*.zonk;");
  const std::string credits = decrypter.GetContributions();
  EXPECT_NE(credits.find("<a href=\""), std::string::npos);
  EXPECT_EQ(credits.substr(credits.size() - 4), "<BR>");

  const TDecrypterSettings& options = decrypter.GetPossibleOptions();
  ASSERT_EQ(options.size(), 1u);
  const TDecrypterSetting& keep = *options[0];
  EXPECT_EQ(keep.GetOptionDescription(), "Keep encrypted files");
  EXPECT_TRUE(keep.IsEnabled());
  EXPECT_TRUE(keep.NeedsConfirmation());
  EXPECT_TRUE(keep.NeedsWarningOnDisable());
  EXPECT_EQ(keep.GetWarningMessage().rfind("Due to technical limitations", 0), 0u);
  EXPECT_NE(keep.GetWarningMessage().find("manually.\r\n\r\nHave you tested"), std::string::npos);
  // Every holder sees the same object, the one the decrypter reads by its name.
  EXPECT_EQ(decrypter.GetPossibleOptions()[0], options[0]);
  EXPECT_EQ(&decrypter.GetKeepEncryptedFiles(), options[0]);
}

TEST(DecrypterSetting, ConfirmationDependsOnTheWarningTextOnly) {
  TDecrypterSetting silent("x", false, "", true);
  EXPECT_FALSE(silent.NeedsConfirmation());
  TDecrypterSetting guarded("y", true, "Sure?", false);
  EXPECT_TRUE(guarded.NeedsConfirmation());
  EXPECT_FALSE(guarded.NeedsWarningOnDisable());
  guarded.SetEnabledStatus(true);
  EXPECT_TRUE(guarded.IsEnabled());
  guarded.SetEnabledStatus(false);
  EXPECT_FALSE(guarded.IsEnabled());
}

TEST(BytesToHex, UpperCaseHighDigitFirst) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xF0, 0x9B, 0xFF, 0x10, 0x01, 0xC3};
  EXPECT_EQ(BytesToHex(bytes, 7), "000AF09BFF1001C3");
  EXPECT_EQ(BytesToHex(bytes, 0), "00");
  EXPECT_EQ(KeyText(kKey), "3A9100FF5C17E468");
}

TEST(KeyText, ParsesEitherCaseAndRejectsOtherTexts) {
  EXPECT_EQ(ParseKeyText("3a9100ff5C17E468"), kKey);
  for (const char* bad : {"", "3A9100FF5C17E46", "3A9100FF5C17E4689", "3A9100FF5C17E46G", "0x3A9100FF5C17E4"}) {
    EXPECT_FALSE(ParseKeyText(bad).has_value()) << bad;
  }
}

TEST(DisableActiveInfection, LogsThatNothingIsActive) {
  RecordingLog log;
  TDecrypterClass decrypter(log.Function(), kKey);
  decrypter.DisableActiveInfection();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Looking for active infection ...", "No active infection was found!", ""}));
}

// Where the shown text is UTF-8, and where it is a one-byte set (the C locale, Latin-1), in which
// every byte 0x80-0x9F is a C1 control (0x9B: the one-byte CSI of terminals that take 8-bit
// controls).
TEST(PrintableName, ShowsEveryControlCharacterAsAQuestionMarkAndKeepsTheRest) {
  using namespace std::string_literals;
  struct TCase {
    std::string name;
    std::string shown_utf8;
    std::string shown_one_byte;
  };
  const TCase cases[] = {
      {"report.pdf", "report.pdf", "report.pdf"},
      {"a\tb\nc\rd", "a?b?c?d", "a?b?c?d"},
      {"\x01start\x1F" "end\x7F", "?start?end?", "?start?end?"},
      {"nul\0inside"s, "nul?inside", "nul?inside"},
      {"esc\x1b[31mred", "esc?[31mred", "esc?[31mred"},
      {"space and ~ stay", "space and ~ stay", "space and ~ stay"},
      {"<b>x</b>", "<b>x</b>", "<b>x</b>"},  // markup is the label's concern
      {"\xE5\x86\x99\xC3\xA9", "\xE5\x86\x99\xC3\xA9", "\xE5??\xC3\xA9"},
      {"c1\xC2\x85" "and\xC2\x9B" "csi", "c1?and?csi", "c1\xC2?and\xC2?csi"},  // U+0085, U+009B
      {"lone\x85" "nel\x9B" "31m", "lone?nel?31m", "lone?nel?31m"},  // no UTF-8: C1 bytes themselves
      {"\x80\x9F\xA0\xE9\xFF", "??\xA0\xE9\xFF", "??\xA0\xE9\xFF"},
      {"\xC2\xA0" "nbsp", "\xC2\xA0" "nbsp", "\xC2\xA0" "nbsp"},
      {"line\xE2\x80\xA8" "para\xE2\x80\xA9" "end", "line?para?end", "line\xE2?\xA8" "para\xE2?\xA9" "end"},
      {"dash\xE2\x80\x94" "cut\xE2\x80", "dash\xE2\x80\x94" "cut\xE2?", "dash\xE2??cut\xE2?"},
      {"trailing\xC2", "trailing\xC2", "trailing\xC2"},
      {"", "", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PrintableName(c.name, /*utf8=*/true), c.shown_utf8) << c.name;
    EXPECT_EQ(PrintableName(c.name, /*utf8=*/false), c.shown_one_byte) << c.name;
  }
}

}  // namespace
