// quorvale-decrypt as a black box: exit codes, standard output and the files on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <filesystem>

#include "tests/cli_runner.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string plain = Bytes(4096);
    MakeDirs(dir / "pair");
    MakeDirs(dir / "many");
    WriteFile(dir / "pair/original.doc", plain);
    WriteFile(dir / "pair/original.doc.zonk", Xor(plain));
    MakeDirs(dir / "tree/sub");
    WriteFile(dir / "tree/a.txt.zonk", Xor("alpha"));
    WriteFile(dir / "tree/sub/b.txt.zonk", Xor("beta"));
    WriteFile(dir / "tree/notes.txt", "plain");
  }
  TempDir dir;
  const std::string key = "3A9100FF5C17E468";
};

TEST_F(Cli, DecryptsATreeWithAKeyFromThePair) {
  const Outcome run = RunCli({"--pair", dir / "pair/original.doc", dir / "pair/original.doc.zonk", dir / "tree"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Encryption key: 3A9100FF5C17E468"), std::string::npos);
  EXPECT_NE(run.err.find("Summary: 2 decrypted (0 verified, 2 unchecked), 0 mismatched, 0 failed, 0 skipped"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dir / "tree/sub/b.txt"), "beta");
  EXPECT_TRUE(Exists(dir / "tree/a.txt.zonk"));
  EXPECT_TRUE(run.out.ends_with("Status: Successfully processed!\n\nFinished!\n"));
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 9);
}

TEST_F(Cli, DeletesEncryptedFilesOnRequestAndSavesTheLog) {
  const Outcome run = RunCli({"--key", "3a9100ff5c17e468", "--delete-encrypted", "--log", dir / "log.txt",
                              dir / "tree/a.txt.zonk"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(Exists(dir / "tree/a.txt.zonk"));
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "alpha");
  const std::string a = dir / "tree/a.txt.zonk";
  EXPECT_EQ(ReadFile(dir / "log.txt"), "\xEF\xBB\xBF" "Encrypted file: " + a + "\r\nDecrypted file: " + dir / "tree/a.txt" +
                                           "\r\nDeleted encrypted file: " + a +
                                           "\r\nStatus: Successfully processed!\r\n\r\nFinished!\r\n");
  EXPECT_EQ(run.out, "Encrypted file: " + a + "\nDecrypted file: " + dir / "tree/a.txt" + "\nDeleted encrypted file: " +
                         a + "\nStatus: Successfully processed!\n\nFinished!\n");
}

TEST_F(Cli, ExitCodesForUsageAndKeyProblems) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
    const char* in_stderr;
  };
  const Case cases[] = {
      {"no arguments", {}, 2, "give one of"},
      {"no path", {"--key", key}, 2, "no PATH"},
      {"malformed key", {"--key", "12345", dir / "tree"}, 2, "16 hexadecimal digits"},
      {"unknown option", {"--fast", dir / "tree"}, 2, "unknown option --fast"},
      {"both key sources", {"--key", key, "--pair", "a", "b", dir / "tree"}, 2, "give one of"},
      {"pair without extension", {"--pair", dir / "tree/notes.txt", dir / "tree/notes.txt", dir / "tree"}, 1,
       "could not determine a valid key"},
      {"pair too short", {"--pair", dir / "tree/a.txt.zonk", dir / "tree/notes.txt", dir / "tree"}, 1,
       "at least 640 bytes"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunCli(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.in_stderr), std::string::npos) << c.what << ": " << run.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "tree/a.txt.zonk"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tree/a.txt"));
  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: quorvale-decrypt", 0), 0u);
}

TEST_F(Cli, OtherFilesGivenDirectlyAreReportedAndSkippedAndAPathNamingNothingEndsWithThree) {
  const Outcome other = RunCli({"--key", key, dir / "tree/notes.txt", dir / "tree/sub"});
  EXPECT_EQ(other.exit_code, 0) << other.err;
  const Outcome run = RunCli({"--key", key, dir / "tree/notes.txt", dir / "nothing-here", dir / "tree/sub"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("not a .zonk file: " + dir / "tree/notes.txt"), std::string::npos);
  EXPECT_NE(run.err.find("no such file or folder: " + dir / "nothing-here"), std::string::npos);
  EXPECT_NE(run.err.find("Summary: 1 decrypted (0 verified, 1 unchecked), 0 mismatched, 0 failed, 2 skipped"), std::string::npos);
}

TEST_F(Cli, AFileThatIsNotDecryptedGivesExitCodeThree) {
  MakeDirs(dir / "tree/b.txt");  // a folder in the way of the output
  WriteFile(dir / "tree/b.txt.zonk", Xor("x"));
  const Outcome run = RunCli({"--key", key, dir / "tree/b.txt.zonk", dir / "tree/a.txt.zonk"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("Summary: 1 decrypted (0 verified, 1 unchecked), 0 mismatched, 1 failed, 0 skipped"), std::string::npos);
}

TEST_F(Cli, SigtermFinishesTheCurrentFileAndEndsWithCode130) {
  for (int i = 0; i < 400; ++i) WriteFile(dir / ("many/f" + std::to_string(i) + ".zonk"), Xor(Bytes(64 * 1024)));
  const Outcome run = RunCli({"--key", key, dir / "many"}, [](pid_t child) { ::kill(child, SIGTERM); });
  EXPECT_EQ(run.exit_code, 130) << run.err;
  EXPECT_TRUE(run.out.ends_with("\n\nFinished!\n")) << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
  std::size_t started = 0;
  for (std::size_t at = run.out.find("Encrypted file: "); at != std::string::npos;
       at = run.out.find("Encrypted file: ", at + 1)) {
    ++started;
  }
  EXPECT_LT(started, 400u);
  EXPECT_EQ(started, static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '!')) - 1);
  EXPECT_EQ(run.out.find("could not be processed"), std::string::npos);
}

// The log file may never take the place of a file the run reads or restores, nor of a device.
TEST_F(Cli, TheLogFileNeverReplacesWhatTheRunReadsOrRestores) {
  WriteFile(dir / "tree/x.txt.zonk", Xor("only copy"));
  ASSERT_EQ(::symlink((dir / "tree/a.txt.zonk").c_str(), (dir / "link-to-encrypted").c_str()), 0);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
  };
  const std::string original = dir / "pair/original.doc";
  const std::string encrypted = dir / "pair/original.doc.zonk";
  const Case cases[] = {
      {"an empty name", {"--key", key, "--log", "", dir / "tree"}, 2},
      {"the original of the pair", {"--pair", encrypted, original, "--log", original, dir / "tree"}, 2},
      {"an encrypted file", {"--key", key, "--log", dir / "tree/a.txt.zonk", dir / "tree"}, 2},
      {"a link to an encrypted file", {"--key", key, "--log", dir / "link-to-encrypted", dir / "tree"}, 2},
  };
  for (const Case& c : cases) {
    const Outcome run = RunCli(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
    EXPECT_FALSE(Exists(dir / "tree/a.txt")) << c.what;
  }
  EXPECT_EQ(ReadFile(original), Bytes(4096));

  // The log is held from the start: the output of that name cannot be created, and the only
  // copy of that file stays.
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", "--log", dir / "tree/x.txt", dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(ReadFile(dir / "tree/x.txt.zonk"), Xor("only copy"));
  EXPECT_NE(ReadFile(dir / "tree/x.txt").find("Finished!"), std::string::npos);
  EXPECT_FALSE(Exists(dir / "tree/a.txt.zonk"));
}

TEST_F(Cli, ALogTargetThatIsNoRegularFileIsWrittenAsItIsAndAReadOnlyOneIsKept) {
  const Outcome to_null = RunCli({"--key", key, "--log", "/dev/null", dir / "tree/sub"});
  EXPECT_EQ(to_null.exit_code, 0) << to_null.err;
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(RunCli({"--key", key, "--log", dir / "fifo", dir / "tree"}).exit_code, 2);
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));

  WriteFile(dir / "kept.txt", "earlier log");
  ::chmod((dir / "kept.txt").c_str(), 0444);
  const Outcome read_only = RunCli({"--key", key, "--log", dir / "kept.txt", dir / "tree"});
  EXPECT_EQ(read_only.exit_code, 3);
  EXPECT_NE(read_only.err.find("read-only"), std::string::npos) << read_only.err;
  EXPECT_EQ(ReadFile(dir / "kept.txt"), "earlier log");
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));

  WriteFile(dir / "real-log.txt", "old");
  ASSERT_EQ(::symlink((dir / "real-log.txt").c_str(), (dir / "log-link").c_str()), 0);
  EXPECT_EQ(RunCli({"--key", key, "--log", dir / "log-link", dir / "tree"}).exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "log-link"));
  EXPECT_NE(ReadFile(dir / "real-log.txt").find("Finished!"), std::string::npos);
}

// No name can start a log line of its own or reach the terminal as a control sequence.
TEST_F(Cli, ControlCharactersOfNamesAreShownAsQuestionMarks) {
  MakeDirs(dir / "names");
  const std::string forged = "r.pdf\nDecrypted file: r.pdf\nStatus: Successfully processed!\n\nEncrypted file: x";
  WriteFile(dir / ("names/" + forged + ".zonk"), Xor("x"));
  MakeDirs(dir / ("names/" + forged));  // the output cannot be created
  WriteFile(dir / "names/\x1b[31mred.zonk", Xor("red"));
  const Outcome run = RunCli({"--key", key, "--log", dir / "log.txt", dir / "names"});
  const std::string shown_forged =
      dir / "names/r.pdf?Decrypted file: r.pdf?Status: Successfully processed!??Encrypted file: x.zonk";
  EXPECT_NE(run.out.find("Encrypted file: " + shown_forged + "\n\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Encrypted file: " + dir / "names/?[31mred.zonk\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 + 4 + 1);
  EXPECT_EQ(ReadFile(dir / "names/\x1b[31mred"), "red");
  EXPECT_EQ(ReadFile(dir / "log.txt").find("\nStatus: Successfully processed!\r\n\r\nEncrypted file: x"),
            std::string::npos);
}

// The results log on standard output is part of the result: losing it stops the run.
TEST_F(Cli, AStandardOutputThatCannotBeWrittenStopsTheRunWithCodeThree) {
  for (int i = 0; i < 300; ++i) WriteFile(dir / ("many/f" + std::to_string(i) + ".zonk"), Xor(Bytes(1024)));
  struct Case {
    const char* what;
    std::function<void()> in_child;
  };
  const Case cases[] = {
      {"a full device", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }},
      {"a closed standard output", [] { ::close(1); }},
      {"a reader that went away", [] {
         int broken[2];
         if (::pipe(broken) != 0) ::_exit(126);
         ::close(broken[0]);
         ::dup2(broken[1], 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "log.txt");
    const Outcome run = RunCli({"--key", key, "--log", dir / "log.txt", dir / "many"}, {}, c.in_child);
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;  // key, the failure, the summary
    EXPECT_NE(run.err.find("cannot write the results log to standard output"), std::string::npos) << run.err;
    const std::string saved = ReadFile(dir / "log.txt");
    EXPECT_TRUE(saved.ends_with("\r\n\r\nFinished!\r\n"));
    EXPECT_LT(std::count(saved.begin(), saved.end(), '!'), 300 + 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "many")) {
      EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
    }
  }
}

TEST_F(Cli, AFolderThatCannotBeWalkedIsNamedCountedAndEndsWithThree) {
  MakeDirs(dir / "tree/locked");
  WriteFile(dir / "tree/locked/c.txt.zonk", Xor("c"));
  ::chmod((dir / "tree/locked").c_str(), 0);
  ::chmod(dir.path().c_str(), 0777);
  const Outcome run = RunCli({"--key", key, dir / "tree"}, {}, [] {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
  });
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("folder not walked: " + dir / "tree/locked/: Permission denied"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(", 1 folders not walked\n"), std::string::npos) << run.err;
}

TEST_F(Cli, OnATerminalAProgressLineShowsFilesAndSpeedAndMakesWayForTheLog) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    static char program[] = QD_CLI_PATH;
    static char key_option[] = "--key";
    std::string key_text = key;
    std::string tree = dir / "tree";
    char* argv[] = {program, key_option, key_text.data(), tree.data(), nullptr};
    ::execv(program, argv);
    ::_exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<std::size_t>(got));
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto progress = screen.find(" files, ");
  ASSERT_NE(progress, std::string::npos) << screen;
  EXPECT_NE(screen.find(" MiB/s  ", progress), std::string::npos);
  // With the log on the same terminal, the progress line is wiped before each log line.
  EXPECT_NE(screen.find("\r\033[KEncrypted file: ", progress), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nSummary: 2 decrypted"), std::string::npos) << screen;
}

}  // namespace
