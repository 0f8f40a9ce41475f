// quorvale-decrypt as a black box: exit codes, standard output and the files on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <filesystem>

#include "tests/test_support.h"

namespace {

using namespace testing_support;

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the program with `arguments`; `on_first_output` may act once stdout has something.
Outcome RunCli(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& on_first_output = {}) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    std::vector<char*> argv;
    static char program[] = QD_CLI_PATH;
    argv.push_back(program);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Outcome outcome;
  bool acted = false;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_streams = 2;
  while (open_streams > 0) {
    ::poll(fds, 2, -1);
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(fd.fd);
        fd.fd = -1;
        --open_streams;
        continue;
      }
      (fd.fd == out_pipe[0] ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
      if (fd.fd == out_pipe[0] && !acted && on_first_output) {
        acted = true;
        on_first_output(child);
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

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
  EXPECT_NE(run.err.find("Summary: 2 decrypted, 0 failed, 0 skipped"), std::string::npos);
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
      {"no arguments", {}, 2, "give either"},
      {"no path", {"--key", key}, 2, "no PATH"},
      {"malformed key", {"--key", "12345", dir / "tree"}, 2, "16 hexadecimal digits"},
      {"unknown option", {"--fast", dir / "tree"}, 2, "unknown option --fast"},
      {"both key sources", {"--key", key, "--pair", "a", "b", dir / "tree"}, 2, "give either"},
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
  EXPECT_NE(run.err.find("Summary: 1 decrypted, 0 failed, 2 skipped"), std::string::npos);
}

TEST_F(Cli, AFileThatIsNotDecryptedGivesExitCodeThree) {
  MakeDirs(dir / "tree/b.txt");  // a folder in the way of the output
  WriteFile(dir / "tree/b.txt.zonk", Xor("x"));
  const Outcome run = RunCli({"--key", key, dir / "tree/b.txt.zonk", dir / "tree/a.txt.zonk"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("Summary: 1 decrypted, 1 failed, 0 skipped"), std::string::npos);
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
