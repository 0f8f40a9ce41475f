// The saved results log where POSIX means make the case: the locale's character sets, links,
// FIFOs, /dev/null and permission bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run/log_file.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Names are the file system's bytes, which are in the locale's character set: they reach the
// file unchanged, except that a UTF-8 log turns what is no UTF-8 into U+FFFD.
TEST(LogFile, EveryLineEndsInCrLfAndNamesKeepTheirBytes) {
  TempDir dir;
  std::string error;
  struct Case {
    const char* charset;
    std::vector<std::string> lines;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8", {"Encrypted file: /d/caf\xC3\xA9.zonk", "", "Finished!"},
       "\xEF\xBB\xBF" "Encrypted file: /d/caf\xC3\xA9.zonk\r\n\r\nFinished!\r\n"},
      {"UTF-8", {"a\xE6\x96\x87" "b\xFF" "c\xC3", "\xED\xA0\x80" "d\xC0\xAF"},
       "\xEF\xBB\xBF" "a\xE6\x96\x87" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\r\n\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "d\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
      {"ISO-8859-1", {"Encrypted file: /d/caf\xE9.zonk", "", "Finished!"},
       "Encrypted file: /d/caf\xE9.zonk\r\n\r\nFinished!\r\n"},
      {"ANSI_X3.4-1968", {"Encrypted file: /d/caf\xE9.zonk"}, "Encrypted file: /d/caf\xE9.zonk\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveLogFile(dir / "log.txt", c.lines, error, c.charset)) << error;
    EXPECT_EQ(ReadFile(dir / "log.txt"), c.expected) << c.charset;
  }
}

}  // namespace

namespace {

// What saving does to each kind of target (the window's "Save log" saves through the same code).
TEST(LogFile, EachKindOfTargetIsReplacedWrittenInPlaceOrRefused) {
  TempDir dir;
  WriteFile(dir / "real.txt", "old log");
  ASSERT_EQ(::symlink("real.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("missing-target.txt", (dir / "dangling.txt").c_str()), 0);
  WriteFile(dir / "read-only.txt", "kept");
  ::chmod((dir / "read-only.txt").c_str(), 0444);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  MakeDirs(dir / "folder");
  struct Case {
    std::string target;
    bool saved;
    TLogFileWriter::TRefusal refusal;
  };
  const Case cases[] = {
      {dir / "new.txt", true, TLogFileWriter::TRefusal::None},
      {dir / "link.txt", true, TLogFileWriter::TRefusal::None},
      {dir / "dangling.txt", true, TLogFileWriter::TRefusal::None},
      {"/dev/null", true, TLogFileWriter::TRefusal::None},
      {dir / "read-only.txt", false, TLogFileWriter::TRefusal::ReadOnly},
      {dir / "fifo", false, TLogFileWriter::TRefusal::CannotCreate},
      {dir / "folder", false, TLogFileWriter::TRefusal::CannotCreate},
      {"", false, TLogFileWriter::TRefusal::CannotCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error;
    TLogFileWriter::TRefusal refusal{};
    auto writer = TLogFileWriter::Create(c.target, error, "ISO-8859-1", &refusal);
    EXPECT_EQ(refusal, c.refusal);
    ASSERT_EQ(writer.has_value(), c.saved) << error;
    if (!writer) continue;
    writer->AppendLine("Finished!");
    EXPECT_TRUE(writer->Commit(error)) << error;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFile(dir / "real.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "missing-target.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "new.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "read-only.txt"), "kept");
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(LogFile, AnExistingLogKeepsItsPermissions) {
  TempDir dir;
  WriteFile(dir / "private.txt", "old");
  ::chmod((dir / "private.txt").c_str(), 0600);
  std::string error;
  ASSERT_TRUE(SaveLogFile(dir / "private.txt", {"x"}, error, "UTF-8")) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
