// The saved results log where Windows' own means make the case: the ANSI code page, the
// read-only attribute, the NUL device.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "run/log_file.h"
#include "tests/log_file_targets.h"
#include "tests/record_result.h"
#include "tests/test_support.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;

// The program's text is UTF-8; the log file is in the ANSI code page, and a character the page
// lacks becomes "?", never a look-alike that could name another file. The expected bytes are
// those of code page 1252, Wine's default and that of western Windows.
TEST(LogFileOnWindows, TheLogIsInTheAnsiCodePageAndWhatItLacksBecomesAQuestionMark) {
  ASSERT_EQ(::GetACP(), 1252u) << "the expected bytes are those of code page 1252";
  EXPECT_EQ(platform::SystemNarrowCharset(), "CP1252");
  TempDir dir;
  struct Case {
    const char* what;
    std::string charset;
    std::string line;
    std::string expected;
  };
  const std::string name = "C:\\d\\Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83.png.zonk";  // "Grüße ☃.png.zonk"
  const Case cases[] = {
      {"letters of the page and one it lacks", "", "Encrypted file: " + name,
       "Encrypted file: C:\\d\\Gr\xFC\xDF" "e ?.png.zonk\r\n"},
      {"the euro sign, in the page at 0x80", "", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80\r\n"},
      {"no best fit: a with macron is not shown as a", "", "\xC4\x81.txt", "?.txt\r\n"},
      {"bytes that are no UTF-8", "", "a\xFF" "b", "a?b\r\n"},
      {"the system's page named", "CP1252", "\xE2\x98\x83", "?\r\n"},
      {"UTF-8 keeps every character", "UTF-8", "Encrypted file: " + name,
       "\xEF\xBB\xBF" "Encrypted file: " + name + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Succeeded(SaveLogFile(dir / "log.txt", {c.line}, c.charset)));
    EXPECT_EQ(ReadFile(dir / "log.txt"), c.expected);
  }
}

TEST(LogFileOnWindows, EachKindOfTargetIsReplacedWrittenInPlaceOrRefused) {
  TempDir dir;
  WriteFile(dir / "old.txt", "old log");
  WriteFile(dir / "hidden.txt", "old hidden log");
  ASSERT_TRUE(::SetFileAttributesW(WideOf(dir / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  WriteFile(dir / "read-only.txt", "kept");
  MakeReadOnly(dir / "read-only.txt");
  MakeDirs(dir / "folder");
  using TKind = TRecordError::TKind;
  constexpr std::optional<TKind> kSaved;
  const std::vector<TLogTargetCase> cases = {
      {dir / "new.txt", kSaved},
      {dir / "old.txt", kSaved},
      {dir / "hidden.txt", kSaved},
      {"NUL", kSaved},
      {dir / "read-only.txt", TKind::ReadOnly},
      {dir / "folder", TKind::CannotCreate},
      {"", TKind::CannotCreate},
  };
  ExpectEachTargetSavedOrRefused(cases, "CP1252");
  EXPECT_EQ(ReadFile(dir / "new.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "old.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "hidden.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "read-only.txt"), "kept");
}

}  // namespace
