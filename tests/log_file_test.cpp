// The saved results log: line ends, character set, byte-order mark and replacement (the cases that
// need one system's own means are in log_file_posix_test.cpp and log_file_win32_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>

#include "run/log_file.h"
#include "tests/record_result.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

TEST(LogFile, AnEmptyLogAndAnExistingLongerFile) {
  TempDir dir;
  WriteFile(dir / "log.txt", std::string(5000, 'x'));
  ASSERT_TRUE(Succeeded(SaveLogFile(dir / "log.txt", {}, "ISO-8859-1")));
  EXPECT_EQ(ReadFile(dir / "log.txt"), "");
  ASSERT_TRUE(Succeeded(SaveLogFile(dir / "log.txt", {}, "UTF-8")));
  EXPECT_EQ(ReadFile(dir / "log.txt"), "\xEF\xBB\xBF");
}

TEST(LogFile, ALongLogIsWrittenWhole) {
  TempDir dir;
  std::vector<std::string> lines(20000, "Status: Successfully processed!");
  ASSERT_TRUE(Succeeded(SaveLogFile(dir / "log.txt", lines, "ISO-8859-1")));
  EXPECT_EQ(ReadFile(dir / "log.txt").size(), 20000u * (31 + 2));
}

TEST(LogFile, AFileThatCannotBeCreatedIsReportedWithItsName) {
  TempDir dir;
  MakeDirs(dir / "folder");
  const auto on_folder = SaveLogFile(dir / "folder", {"x"});
  ASSERT_FALSE(on_folder);
  EXPECT_NE(on_folder.Error().text.find(dir / "folder"), std::string::npos);
  EXPECT_EQ(on_folder.Error().kind, TRecordError::TKind::CannotCreate);
  const auto in_missing_folder = SaveLogFile(dir / "missing/log.txt", {"x"});
  ASSERT_FALSE(in_missing_folder);
  EXPECT_NE(in_missing_folder.Error().text.find("Cannot create file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(PathOf(dir / "folder")));
}

// Its owner made it read-only while the run wrote the new log: the file stays as it was, and the
// save says why, as a read-only refusal.
TEST(LogFile, ALogMadeReadOnlyDuringTheRunIsKept) {
  TempDir dir;
  WriteFile(dir / "log.txt", "earlier log");
  auto writer = TLogFileWriter::Create(dir / "log.txt", "ISO-8859-1");
  ASSERT_TRUE(Succeeded(writer));
  writer->AppendLine("Finished!");
  MakeReadOnly(dir / "log.txt");
  const auto saved = writer->Commit();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.Error().kind, TRecordError::TKind::ReadOnly);
  EXPECT_EQ(saved.Error().text, "Error writing file \"" + dir / "log.txt" + "\". The file is read-only.");
  EXPECT_EQ(ReadFile(dir / "log.txt"), "earlier log");
}

TEST(LogFile, ALogThatIsNeverCommittedLeavesNoEmptyFile) {
  TempDir dir;
  { auto abandoned = TLogFileWriter::Create(dir / "never.txt", "UTF-8"); }
  EXPECT_FALSE(Exists(dir / "never.txt"));
}

}  // namespace
