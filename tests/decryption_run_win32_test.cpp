// The walk where Windows' own means make the case: share mode 0 held by another process, hidden
// and system files and folders, names outside the ANSI code page.
#include <gtest/gtest.h>

#include <string>

#include "run/log_file.h"
#include "tests/record_result.h"
#include "tests/test_support_win32.h"
#include "tests/walk_fixture.h"

namespace {

using namespace testing_support;

TEST_F(Walk, AFileAnotherProcessHoldsWithShareModeZeroIsSkippedWithoutALogLine) {
  Encrypt("held.zonk", "held");
  Encrypt("free.zonk", "free");
  {
    HeldByProcess holder(dir / "held.zonk", GENERIC_READ, 0);
    Run({dir.path()});
  }
  EXPECT_EQ(Outline(), (Lines{"enter " + dir.path() + "\\", "Encrypted file: " + dir / "free.zonk", "Finished!"}));
  EXPECT_EQ(ReadFile(dir / "free"), "free");
  EXPECT_FALSE(Exists(dir / "held"));
  EXPECT_EQ(ReadFile(dir / "held.zonk"), Xor("held"));
}

TEST_F(Walk, HiddenAndSystemFilesAndFoldersAreWalked) {
  Encrypt("hidden/file.zonk", "in a hidden folder");
  Encrypt("hidden/system.zonk", "hidden system file");
  ASSERT_TRUE(::SetFileAttributesW(WideOf(dir / "hidden/system.zonk").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(::SetFileAttributesW(WideOf(dir / "hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  Run({dir.path()});
  EXPECT_EQ(ReadFile(dir / "hidden/file"), "in a hidden folder");
  EXPECT_EQ(ReadFile(dir / "hidden/system"), "hidden system file");
}

// Found by the walk, a name no ANSI code page holds is decrypted under its true name; only the
// saved log file, in the ANSI code page, shows "?" for what the page lacks.
TEST_F(Walk, ANameOutsideTheAnsiCodePageIsKeptAndOnlyTheLogFileShowsAQuestionMark) {
  ASSERT_EQ(::GetACP(), 1252u) << "the log file's expected bytes are those of code page 1252";
  const std::string folder = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83";  // "Grüße ☃"
  Encrypt(folder + "/Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83.png.zonk", "picture");
  Run({dir.path()});
  const std::string output = dir / (folder + "/Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83.png");
  EXPECT_EQ(ReadFile(output), "picture");
  EXPECT_EQ(Outline(), (Lines{"enter " + dir.path() + "\\", "enter " + dir / folder + "\\",
                              "Encrypted file: " + output + ".zonk", "Finished!"}));

  TempDir logs;
  ASSERT_TRUE(Succeeded(SaveLogFile(logs / "log.txt", events)));
  const std::string saved = ReadFile(logs / "log.txt");
  const std::string shown = "Gr\xFC\xDF" "e ?";
  EXPECT_NE(saved.find("Encrypted file: "), std::string::npos);
  EXPECT_NE(saved.find(shown + "\\" + shown + ".png.zonk\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\xE2\x98\x83"), std::string::npos);
}

// Every path the walk shows or logs is written with "\" (the lines of the window's log, the
// report and the status line all come from here), whatever the depth.
TEST_F(Walk, LogLinesAndFoldersEnteredReadWithBackslashesOnly) {
  Encrypt("Invoices/2024/a.pdf.zonk", "invoice");
  const std::string top = dir.path() + "\\Invoices";
  ASSERT_EQ(top.find('/'), std::string::npos) << top;
  Run({top});
  EXPECT_EQ(events, (Lines{"enter " + top + "\\", "enter " + top + "\\2024\\",
                          "Encrypted file: " + top + "\\2024\\a.pdf.zonk", "Decrypted file: " + top + "\\2024\\a.pdf",
                          "Status: Successfully processed!", "", "Finished!"}));
  EXPECT_EQ(ReadFile(top + "\\2024\\a.pdf"), "invoice");
}

}  // namespace
