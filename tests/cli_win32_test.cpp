// quorvale-decrypt as a black box, in what only Windows has: Ctrl-C on a console, devices and the
// read-only attribute as log targets, the ANSI code page of the log file, and the command line
// the program splits itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli_fixture.h"

namespace testing_support {

namespace {

BOOL WINAPI SwallowCtrlC(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

}  // namespace

// Ctrl-C on the console stops the run as SIGTERM does on POSIX. Wine 8 gives a program started
// without a terminal a console that takes no control events, so the test makes one of its own
// (the program inherits it); the Ctrl-C reaches every process on it, this one included, which
// lets it pass. Wine delivers no Ctrl-Break (GenerateConsoleCtrlEvent fails for it with any
// process group), so that path is not tested here.
TEST_F(Cli, CtrlCFinishesTheCurrentFileAndEndsWithCode130) {
  FillMany(400, 64 * 1024);
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
  ASSERT_TRUE(::SetConsoleCtrlHandler(SwallowCtrlC, TRUE));
  DWORD send_error = ERROR_SUCCESS;
  const Outcome run = RunCli({"--key", key, dir / "many"},
                             {.output = ChildOutput::kCaptured, .on_first_output = [&](ChildProcess) {
                                if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) send_error = ::GetLastError();
                              }});
  ASSERT_EQ(send_error, DWORD{ERROR_SUCCESS});
  ExpectStoppedAfterTheCurrentFile(run, 400);
}

TEST_F(Cli, ALogTargetThatIsADeviceIsWrittenAsItIsAndAReadOnlyOneIsKept) {
  const Outcome to_null = RunCli({"--key", key, "--log", "NUL", dir / "tree/sub"});
  EXPECT_EQ(to_null.exit_code, 0) << to_null.err;
  EXPECT_EQ(ReadFile(dir / "tree/sub/b.txt"), "beta");

  WriteFile(dir / "kept.txt", "earlier log");
  ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(dir / "kept.txt").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  const Outcome read_only = RunCli({"--key", key, "--log", dir / "kept.txt", dir / "tree"});
  EXPECT_EQ(read_only.exit_code, 3);
  EXPECT_NE(read_only.err.find("read-only"), std::string::npos) << read_only.err;
  EXPECT_EQ(ReadFile(dir / "kept.txt"), "earlier log");
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));
}

// Names reach the system as UTF-16, so a name outside the ANSI code page is found and written
// under its true name; only the log file, in that code page, shows what it lacks as "?".
TEST_F(Cli, ANameOutsideTheAnsiCodePageKeepsItsTrueNameAndOnlyTheLogFileShowsAQuestionMark) {
  ASSERT_EQ(::GetACP(), 1252u) << "the expected log bytes below are those of code page 1252";
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83.png";  // "Grüße ☃.png" in UTF-8
  MakeDirs(dir / "names");
  WriteFile(dir / ("names/" + name + ".zonk"), Xor(PngLike(100)));
  const Outcome run = RunCli({"--key", key, "--log", dir / "log.txt", dir / "names"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("names/" + name)), PngLike(100));
  EXPECT_NE(run.err.find("Summary: 1 decrypted (1 verified, 0 unchecked)"), std::string::npos) << run.err;
  const std::string shown = dir / "names/" + name;
  EXPECT_EQ(run.out, "Encrypted file: " + shown + ".zonk\nDecrypted file: " + shown +
                         "\nStatus: Successfully processed!\n\nFinished!\n");
  const std::string in_code_page = dir / "names/Gr\xFC\xDF" "e ?.png";
  EXPECT_EQ(ReadFile(dir / "log.txt"), "Encrypted file: " + in_code_page + ".zonk\r\nDecrypted file: " + in_code_page +
                                           "\r\nStatus: Successfully processed!\r\n\r\nFinished!\r\n");
}

// The program splits its own command line: blanks, quotes and backslashes before them must
// reach it as they were given.
TEST_F(Cli, ArgumentsReachTheProgramAsGiven) {
  for (const std::string argument : {"--with blank", "--a\"quote", "--back\\\"slash", "--trailing\\\\"}) {
    const Outcome run = RunCli({argument, dir / "tree"});
    EXPECT_EQ(run.exit_code, 2) << argument;
    EXPECT_NE(run.err.find("unknown option " + argument + "\n"), std::string::npos) << argument << ": " << run.err;
  }
  MakeDirs(dir / "with blank");
  WriteFile(dir / "with blank/c.txt.zonk", Xor("gamma"));
  // A folder given with the trailing backslash Windows users type: quoted, it ends in two.
  const Outcome run = RunCli({"--key", key, dir / "with blank\\"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "with blank/c.txt"), "gamma");

  // Names outside the ANSI code page as arguments: the program reads its UTF-16 command line.
  const std::string name = "\xE2\x98\x83 Gr\xC3\xBC\xC3\x9F" "e";  // "☃ Grüße" in UTF-8
  MakeDirs(dir / name);
  WriteFile(dir / (name + "/d.txt.zonk"), Xor("delta"));
  const Outcome named = RunCli({"--key", key, "--report", dir / (name + ".json"), dir / name});
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(ReadFile(dir / (name + "/d.txt")), "delta");
  EXPECT_TRUE(Exists(dir / (name + ".json")));
}

}  // namespace testing_support
