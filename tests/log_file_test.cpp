// The saved results log: line ends, character set, byte-order mark and replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run/log_file.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

TEST(LogFile, EveryLineEndsInCrLfInTheChosenCharacterSet) {
  TempDir dir;
  std::string error;
  struct Case {
    const char* charset;
    std::string expected;
  };
  const std::vector<std::string> lines = {"Encrypted file: /d/caf\xC3\xA9.zonk", "", "Finished!"};
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "Encrypted file: /d/caf\xC3\xA9.zonk\r\n\r\nFinished!\r\n"},
      {"ISO-8859-1", "Encrypted file: /d/caf\xE9.zonk\r\n\r\nFinished!\r\n"},
      {"ANSI_X3.4-1968", "Encrypted file: /d/caf?.zonk\r\n\r\nFinished!\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveLogFile(dir / "log.txt", lines, error, c.charset)) << error;
    EXPECT_EQ(ReadFile(dir / "log.txt"), c.expected) << c.charset;
  }
}

TEST(LogFile, UnrepresentableAndInvalidTextBecomesTheReplacementCharacter) {
  TempDir dir;
  std::string error;
  // A CJK character, then a stray byte that is no UTF-8, then plain text.
  const std::vector<std::string> lines = {"a\xE6\x96\x87" "b\xFF" "c"};
  ASSERT_TRUE(SaveLogFile(dir / "latin.txt", lines, error, "ISO-8859-1"));
  EXPECT_EQ(ReadFile(dir / "latin.txt"), "a?b?c\r\n");
  ASSERT_TRUE(SaveLogFile(dir / "utf8.txt", lines, error, "UTF-8"));
  EXPECT_EQ(ReadFile(dir / "utf8.txt"), "\xEF\xBB\xBF" "a\xE6\x96\x87" "b\xEF\xBF\xBD" "c\r\n");
}

TEST(LogFile, AnEmptyLogAndAnExistingLongerFile) {
  TempDir dir;
  std::string error;
  WriteFile(dir / "log.txt", std::string(5000, 'x'));
  ASSERT_TRUE(SaveLogFile(dir / "log.txt", {}, error, "ISO-8859-1"));
  EXPECT_EQ(ReadFile(dir / "log.txt"), "");
  ASSERT_TRUE(SaveLogFile(dir / "log.txt", {}, error, "UTF-8"));
  EXPECT_EQ(ReadFile(dir / "log.txt"), "\xEF\xBB\xBF");
}

TEST(LogFile, ALongLogIsWrittenWhole) {
  TempDir dir;
  std::string error;
  std::vector<std::string> lines(20000, "Status: Successfully processed!");
  ASSERT_TRUE(SaveLogFile(dir / "log.txt", lines, error, "ISO-8859-1"));
  EXPECT_EQ(ReadFile(dir / "log.txt").size(), 20000u * (31 + 2));
}

TEST(LogFile, AFileThatCannotBeCreatedIsReportedWithItsName) {
  TempDir dir;
  MakeDirs(dir / "folder");
  std::string error;
  EXPECT_FALSE(SaveLogFile(dir / "folder", {"x"}, error));
  EXPECT_NE(error.find(dir / "folder"), std::string::npos);
  error.clear();
  EXPECT_FALSE(SaveLogFile(dir / "missing/log.txt", {"x"}, error));
  EXPECT_NE(error.find("Cannot create file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/folder"));
}

}  // namespace
