// The saved results log: line ends, character set, byte-order mark and replacement (the cases that
// need one system's own means are in log_file_posix_test.cpp and log_file_win32_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>

#include "run/log_file.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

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
  EXPECT_TRUE(std::filesystem::is_empty(PathOf(dir / "folder")));
}

TEST(LogFile, ALogThatIsNeverCommittedLeavesNoEmptyFile) {
  TempDir dir;
  std::string error;
  { auto abandoned = TLogFileWriter::Create(dir / "never.txt", error, "UTF-8"); }
  EXPECT_FALSE(Exists(dir / "never.txt"));
}

}  // namespace
