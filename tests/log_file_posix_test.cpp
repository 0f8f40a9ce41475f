// The saved results log where POSIX means make the case: the locale's character sets, links,
// FIFOs, /dev/null and permission bits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/utils.h"
#include "run/log_file.h"
#include "tests/log_file_targets.h"
#include "tests/record_result.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Names are the file system's bytes, which are in the locale's character set: they reach the
// file unchanged, except that a UTF-8 log turns what is no UTF-8 into U+FFFD.
TEST(LogFile, EveryLineEndsInCrLfAndNamesKeepTheirBytes) {
  TempDir dir;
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
    ASSERT_TRUE(Succeeded(SaveLogFile(dir / "log.txt", c.lines, c.charset)));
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
  using TKind = TRecordError::TKind;
  constexpr std::optional<TKind> kSaved;
  const std::vector<TLogTargetCase> cases = {
      {dir / "new.txt", kSaved},
      {dir / "folder/../via-parent.txt", kSaved},
      {dir / "folder/..", TKind::CannotCreate},
      {dir / "link.txt", kSaved},
      {dir / "dangling.txt", kSaved},
      {"/dev/null", kSaved},
      {dir / "read-only.txt", TKind::ReadOnly},
      {dir / "fifo", TKind::CannotCreate},
      {dir / "folder", TKind::CannotCreate},
      {"", TKind::CannotCreate},
  };
  ExpectEachTargetSavedOrRefused(cases, "ISO-8859-1");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFile(dir / "real.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "missing-target.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "new.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "via-parent.txt"), "Finished!\r\n");
  EXPECT_EQ(ReadFile(dir / "read-only.txt"), "kept");
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(LogFile, AnExistingLogKeepsItsPermissions) {
  TempDir dir;
  WriteFile(dir / "private.txt", "old");
  ::chmod((dir / "private.txt").c_str(), 0600);
  ASSERT_TRUE(Succeeded(SaveLogFile(dir / "private.txt", {"x"}, "UTF-8")));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A root run over a folder others can write: a record is written through a link only when the
// link is root's or the user's own, and never onto a disk. Files and links made here are handed
// to another user (tests run as root).
TEST(LogFile, NoOtherUsersLinkSteersARecordAndNoDiskIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand links to another user and make a device node";
  constexpr uid_t kPlanter = 1002;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  WriteFile(dir / "root-only", "root's secret");
  ::chmod((dir / "root-only").c_str(), 0600);
  const auto planted_link = [&](const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
    ASSERT_EQ(::lchown((dir / name).c_str(), kPlanter, kPlanter), 0);
  };
  planted_link(dir / "root-only", "report.jsonl");
  planted_link(dir / "missing-target", "dangling.log");
  ASSERT_EQ(::symlink("report.jsonl", (dir / "roots-link").c_str()), 0);  // root's, to a planted one
  MakeDirs(dir / "elsewhere");
  planted_link(dir / "elsewhere", "planted-folder");
  ASSERT_EQ(::mknod((dir / "disk").c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
  ASSERT_EQ(::symlink((dir / "disk").c_str(), (dir / "roots-disk-link").c_str()), 0);
  const std::string refused[] = {
      dir / "report.jsonl", dir / "dangling.log", dir / "roots-link", dir / "planted-folder/run.log",
      dir / "disk", dir / "roots-disk-link",
  };
  for (const std::string& target : refused) {
    SCOPED_TRACE(target);
    const auto writer = TLogFileWriter::Create(target, "UTF-8");
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.Error().kind, TRecordError::TKind::CannotCreate);
    EXPECT_NE(writer.Error().text.find(PrintableName(target)), std::string::npos) << writer.Error().text;
  }
  EXPECT_EQ(ReadFile(dir / "root-only"), "root's secret");
  EXPECT_FALSE(Exists(dir / "missing-target"));
  EXPECT_FALSE(Exists(dir / "elsewhere/run.log"));
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "report.jsonl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A link root made to a file of its own is followed, as before.
  ASSERT_EQ(::symlink("root-only", (dir / "roots-own").c_str()), 0);
  ASSERT_TRUE(Succeeded(SaveLogFile(dir / "roots-own", {"Finished!"}, "ISO-8859-1")));
  EXPECT_EQ(ReadFile(dir / "root-only"), "Finished!\r\n");
}

// The process's own standard streams and descriptors are written through, in place: the file
// behind `--log /dev/stdout >> file` keeps what it had and gets the log appended.
TEST(LogFile, AnOwnDescriptorIsWrittenThroughInPlace) {
  TempDir dir;
  const std::string behind = dir / "appended.txt";
  WriteFile(behind, "earlier\n");
  const int fd = ::open(behind.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat before {};
  ASSERT_EQ(::stat(behind.c_str(), &before), 0);
  for (const std::string& target : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(Succeeded(SaveLogFile(target, {target}, "ISO-8859-1")));
  }
  ::close(fd);
  struct stat after {};
  ASSERT_EQ(::stat(behind.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(behind), "earlier\n/dev/fd/" + std::to_string(fd) + "\r\n/proc/self/fd/" + std::to_string(fd) +
                                  "\r\n");
}

}  // namespace
