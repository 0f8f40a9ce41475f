// quorvale-decrypt as a black box, in what only POSIX has: signals, links, FIFOs, devices,
// permission bits, other users, names with control characters and a pseudo terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/cli_fixture.h"
#include "tests/cli_runner_posix.h"

namespace testing_support {

TEST_F(Cli, SigtermFinishesTheCurrentFileAndEndsWithCode130) {
  FillMany(400, 64 * 1024);
  const Outcome run = RunCli({"--key", key, dir / "many"},
                             {.output = ChildOutput::kCaptured, .on_first_output = [](ChildProcess child) { ::kill(static_cast<pid_t>(child), SIGTERM); }});
  EXPECT_EQ(run.exit_code, 130) << run.err;
  ExpectStoppedAfterTheCurrentFile(run, 400);
}

TEST_F(Cli, ALogTargetThatIsNoRegularFileIsWrittenAsItIsAndAReadOnlyOneIsKept) {
  ASSERT_EQ(::symlink((dir / "tree/a.txt.zonk").c_str(), (dir / "link-to-encrypted").c_str()), 0);
  EXPECT_EQ(RunCli({"--key", key, "--log", dir / "link-to-encrypted", dir / "tree"}).exit_code, 2);
  EXPECT_EQ(ReadFile(dir / "tree/a.txt.zonk"), Xor("alpha"));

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
  // The refusal's reason names the output as safely as the first line names the file.
  EXPECT_NE(run.out.find("Encrypted file: " + shown_forged + "\nNot decrypted: its output " +
                         shown_forged.substr(0, shown_forged.size() - 5) + " exists and cannot be replaced"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Encrypted file: " + dir / "names/?[31mred.zonk\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 + 4 + 1);
  EXPECT_EQ(ReadFile(dir / "names/\x1b[31mred"), "red");
  EXPECT_EQ(ReadFile(dir / "log.txt").find("\nStatus: Successfully processed!\r\n\r\nEncrypted file: x"),
            std::string::npos);
}

// Names are bytes: every report line is still valid JSON, and a check failure stays on its line.
TEST_F(Cli, TheReportStaysValidJsonAndMessagesStayOnTheirLineWhateverTheNamesHold) {
  const TDecryptionKey other_key = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  MakeDirs(dir / "names");
  const std::string hostile = "q\"uote\\back\nline\xFF\x1b.txt";
  WriteFile(dir / ("names/" + hostile + ".zonk"), Xor("text"));
  WriteFile(dir / "names/d\nStatus: x.png.zonk", Xor(PngLike(300), other_key));
  const std::string report = dir / "report.jsonl";
  const Outcome run = RunCli({"--key", key, "--report", report, dir / "names"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("check failed: " + dir / "names/d?Status: x.png.zonk does not decrypt to a PNG file"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("\nStatus: x"), std::string::npos) << "a name must not start a line of its own";
  const std::string raw = ReadFile(report);
  EXPECT_NE(raw.find("q\\\"uote\\\\back\\u000aline\\u00ff\\u001b.txt.zonk"), std::string::npos) << raw;

  // Read back by a JSON parser: one object per line, every field.
  const std::string parsed = dir / "parsed.txt";
  const std::string script =
      "import json, sys\n"
      "out=[json.dumps(json.loads(l),sort_keys=True) for l in open(sys.argv[1],encoding='utf-8')]\n"
      "open(sys.argv[2],'w').write('\\n'.join(sorted(out))+'\\n')\n";
  WriteFile(dir / "check.py", script);
  ASSERT_EQ(std::system(("python3 " + dir / "check.py" + " " + report + " " + parsed).c_str()), 0)
      << "python3 could not parse the report";
  const std::string t = dir / "names/";
  const auto line = [&](const std::string& name, const std::string& rest) {
    return "{" + rest + ", \"encrypted\": \"" + t + name + ".zonk\", \"outcome\": \"decrypted\", \"output\": \"" + t +
           name + "\", \"signature\": " + (name.ends_with(".png") ? "\"PNG\"" : "\"Text\"") + "}";
  };
  EXPECT_EQ(ReadFile(parsed), line("d\\nStatus: x.png", "\"bytes\": " + std::to_string(PngLike(300).size()) + ", \"check\": \"mismatch\"") + "\n" +
                                  line("q\\\"uote\\\\back\\nline\\u00ff\\u001b.txt", "\"bytes\": 4, \"check\": \"unchecked\"") +
                                  "\n");
}

TEST_F(Cli, AFullStandardOutputStopsTheRunWithCodeThree) {
  FillMany(300, 1024);
  const Outcome run = RunCliPreparedBy({"--key", key, "--log", dir / "log.txt", dir / "many"},
                                       [] { ::dup2(::open("/dev/full", O_WRONLY), 1); });
  ExpectStoppedByALostStandardOutput(run, ReadFile(dir / "log.txt"), dir / "many");
}

TEST_F(Cli, AFolderThatCannotBeWalkedIsNamedCountedAndEndsWithThree) {
  MakeDirs(dir / "tree/locked");
  WriteFile(dir / "tree/locked/c.txt.zonk", Xor("c"));
  ::chmod((dir / "tree/locked").c_str(), 0);
  ::chmod(dir.path().c_str(), 0777);
  const Outcome run = RunCliPreparedBy({"--key", key, dir / "tree"}, [] {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
  });
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("folder not walked: " + dir / "tree/locked/: Permission denied"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(", 1 folders not walked\n"), std::string::npos) << run.err;
}

// Several workers run ahead over several folders, yet a folder that cannot be walked is named
// on standard error where one worker names it: after the files walked before it, before the rest.
TEST_F(Cli, WithSeveralWorkersAFolderNotWalkedKeepsItsPlaceAmongTheMessages) {
  const auto make = [&] {
    std::filesystem::remove_all(dir / "tree");
    MakeDirs(dir / "tree");
    ::chmod((dir / "tree").c_str(), 0777);
    for (int f = 0; f < 7; ++f) {
      const std::string folder = "tree/d" + std::to_string(f);
      MakeDirs(dir / folder);
      ::chmod((dir / folder).c_str(), 0777);
      for (int i = 0; i < 12; ++i) {
        const std::string name = folder + "/f" + std::to_string(i);
        WriteFile(dir / (name + ".zonk"), Xor("data"));
        if (i % 3 == 0) WriteFile(dir / name, "already here");  // "skipped, output exists" on standard error
      }
    }
    // The folder the walk meets in the middle is the one it cannot enter.
    std::vector<std::filesystem::path> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "tree")) listed.push_back(entry.path());
    ::chmod(listed[listed.size() / 2].c_str(), 0);
    ::chmod(dir.path().c_str(), 0777);
  };
  const auto run = [&](const char* jobs) {
    make();
    return RunCliPreparedBy({"--key", key, "--no-overwrite", "--verbose", "--jobs", jobs, dir / "tree"}, [] {
      constexpr uid_t kNobody = 65534;
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
    });
  };
  const Outcome one = run("1");
  const std::size_t not_walked = one.err.find("folder not walked: ");
  ASSERT_NE(not_walked, std::string::npos) << one.err;
  ASSERT_LT(one.err.find("skipped, output exists: "), not_walked) << one.err;
  ASSERT_NE(one.err.find("skipped, output exists: ", not_walked), std::string::npos) << one.err;
  for (const char* jobs : {"4", "16"}) {
    const Outcome many = run(jobs);
    EXPECT_EQ(many.exit_code, one.exit_code) << jobs;
    EXPECT_EQ(many.err, one.err) << jobs << " workers";
    EXPECT_EQ(many.out, one.out) << jobs << " workers";
  }
}

TEST_F(Cli, OnATerminalAProgressLineShowsFilesAndSpeedAndMakesWayForTheLog) {
  FillMany(400, 128 << 10);  // a run that lasts long enough for the line to be drawn
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    static char program[] = QD_CLI_PATH;
    static char key_option[] = "--key";
    std::string key_text = key;
    std::string tree = dir / "many";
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
  // "N of 400 files, X MiB of 50.0 MiB, ..." ("of at least" while still counting).
  const auto progress = screen.find(" files, ");
  ASSERT_NE(progress, std::string::npos) << screen.substr(0, 2000);
  EXPECT_NE(screen.find("50.0 MiB, ", progress), std::string::npos) << screen.substr(0, 2000);
  EXPECT_NE(screen.find("%, ", progress), std::string::npos) << screen;
  EXPECT_NE(screen.find("/s, ", progress), std::string::npos) << screen;
  // With the log on the same terminal, the progress line is wiped before each log line.
  EXPECT_NE(screen.find("\r\033[KEncrypted file: ", progress), std::string::npos) << screen.substr(0, 2000);
  EXPECT_NE(screen.find("\nSummary: 400 decrypted"), std::string::npos) << screen.substr(screen.size() - 500);
}

// A planted file with holes would be decrypted into real blocks until the disk is full.
TEST_F(Cli, AnEncryptedFileWithHolesIsSkippedWithItsReason) {
  const std::string sparse = dir / "tree/planted.img.zonk";
  WriteFile(sparse, "x");
  ASSERT_EQ(::truncate(sparse.c_str(), 1 << 30), 0);
  struct stat st {};
  ASSERT_EQ(::stat(sparse.c_str(), &st), 0);
  if (st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "this file system keeps no holes";
  const Outcome run = RunCli({"--key", key, dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("not decrypted: " + sparse + ": the file has holes"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Summary: 2 decrypted (0 verified, 2 unchecked), 0 mismatched, 1 failed"), std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists(dir / "tree/planted.img"));
}

// A second name of a file (a hard link) may be made by anyone who may link it, so it is no
// owner's word: the file is kept under both names, nothing is made from it, and the user reads why.
TEST_F(Cli, AnEncryptedFileWithOtherNamesIsKeptWithItsReason) {
  const std::string linked = dir / "tree/linked.txt.zonk";
  WriteFile(dir / "tree/original.txt", Xor("same bytes"));
  ASSERT_EQ(::link((dir / "tree/original.txt").c_str(), linked.c_str()), 0);
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("not decrypted: " + linked + ": the encrypted file has other names (hard links)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Summary: 2 decrypted (0 verified, 2 unchecked), 0 mismatched, 1 failed"), std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(linked), Xor("same bytes"));
  EXPECT_FALSE(Exists(dir / "tree/linked.txt"));
}

// Replacing an existing output goes through a hidden temporary name, so a run killed at that
// moment leaves one. The next run over the folder removes each of its own (as root also those it
// had handed to another owner), and keeps every lookalike: another user's file, a link, a file
// with a second name.
TEST_F(Cli, TemporariesLeftByAKilledRunAreRemovedByTheNextRun) {
  constexpr int kFiles = 400;
  const bool root = ::geteuid() == 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string encrypted = dir / ("many/f" + std::to_string(i) + ".txt.zonk");
    const std::string output = dir / ("many/f" + std::to_string(i) + ".txt");
    WriteFile(encrypted, Xor(Bytes(8192, static_cast<unsigned>(i))));
    WriteFile(output, "an earlier output");
    if (root && i % 2 == 1) {
      ASSERT_EQ(::chown(encrypted.c_str(), 4242, 4242), 0);
      ASSERT_EQ(::chown(output.c_str(), 4242, 4242), 0);
    }
  }
  std::vector<std::string> lookalikes = {".link.txt.abcdef.part", ".second.txt.abcdef.part"};
  ASSERT_EQ(::symlink("f0.txt", (dir / "many/.link.txt.abcdef.part").c_str()), 0);
  WriteFile(dir / "many/first-name.txt", "a file with two names");
  ASSERT_EQ(::link((dir / "many/first-name.txt").c_str(), (dir / "many/.second.txt.abcdef.part").c_str()), 0);
  if (root) {
    lookalikes.push_back(".planted.txt.abcdef.part");
    WriteFile(dir / "many/.planted.txt.abcdef.part", "another user's");
    ASSERT_EQ(::chown((dir / "many/.planted.txt.abcdef.part").c_str(), 4242, 4242), 0);
  }
  const auto leftovers = [&] {
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(dir / "many")) {
      if (name.ends_with(".part") && std::find(lookalikes.begin(), lookalikes.end(), name) == lookalikes.end()) {
        found.push_back(name);
      }
    }
    return found;
  };
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 40 && left.empty(); ++attempt) {
    RunCli({"--key", key, "--jobs", "8", dir / "many"}, {.on_first_output = [attempt](ChildProcess child) {
             ::usleep(static_cast<useconds_t>(attempt * 700 % 20000));
             ::kill(static_cast<pid_t>(child), SIGKILL);
           }});
    left = leftovers();
  }
  if (left.empty()) GTEST_SKIP() << "no kill landed while an existing output was being replaced";
  const Outcome next = RunCli({"--key", key, "--jobs", "8", dir / "many"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  for (const std::string& name : left) {
    EXPECT_NE(next.err.find("removed a temporary file left by a run that was stopped: " + dir / ("many/" + name)),
              std::string::npos)
        << next.err;
  }
  for (const std::string& name : lookalikes) EXPECT_TRUE(Exists(dir / ("many/" + name))) << name;
  EXPECT_EQ(ReadFile(dir / "many/first-name.txt"), "a file with two names");
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(ReadFile(dir / ("many/f" + std::to_string(i) + ".txt")), Bytes(8192, static_cast<unsigned>(i))) << i;
  }
}

// `--log /dev/stdout >> file` and `--report /dev/stderr 2>> file`: written through the stream,
// so the file keeps what it had.
TEST_F(Cli, ALogOnAStandardStreamIsWrittenThroughItAndReplacesNothing) {
  for (const std::string stream : {"1", "2"}) {
    SCOPED_TRACE(stream);
    const std::string behind = dir / ("stream" + stream + ".txt");
    WriteFile(behind, "earlier lines\n");
    const std::string option = stream == "1" ? "--log /dev/stdout" : "--report /dev/stderr";
    const std::string command = std::string("'") + QD_CLI_PATH + "' --key " + key + " " + option + " '" +
                                dir / "tree/sub" + "' " + stream + ">> '" + behind + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string content = ReadFile(behind);
    EXPECT_EQ(content.rfind("earlier lines\n", 0), 0u) << content;
    EXPECT_NE(content.find(stream == "1" ? "Finished!" : "\"outcome\""), std::string::npos) << content;
  }
}

// Another user's link planted under the report's name, or a disk named as the log: usage errors,
// and the file behind the link keeps its content.
TEST_F(Cli, ARecordThroughAnotherUsersLinkOrOntoADiskIsAUsageError) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a link to another user and make a device node";
  WriteFile(dir / "root-only", "root's file");
  ASSERT_EQ(::symlink((dir / "root-only").c_str(), (dir / "restore-report.jsonl").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "restore-report.jsonl").c_str(), 1002, 1002), 0);
  ASSERT_EQ(::mknod((dir / "disk").c_str(), S_IFBLK | 0600, makedev(7, 251)), 0);
  const Outcome report = RunCli({"--key", key, "--report", dir / "restore-report.jsonl", dir / "tree"});
  EXPECT_EQ(report.exit_code, 2) << report.err;
  EXPECT_NE(report.err.find("link that belongs to another user"), std::string::npos) << report.err;
  const Outcome log = RunCli({"--key", key, "--log", dir / "disk", dir / "tree"});
  EXPECT_EQ(log.exit_code, 2) << log.err;
  EXPECT_NE(log.err.find("block device"), std::string::npos) << log.err;
  EXPECT_EQ(ReadFile(dir / "root-only"), "root's file");
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));
}

}  // namespace testing_support

namespace testing_support {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Files another account planted cannot outvote the victim's: twenty PNGs of the victim's key
// against three of another key owned by another user are refused, both groups named.
TEST_F(Cli, FindKeyRefusesWhenAnotherOwnersGroupBacksAnotherKey) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another owner";
  const TDecryptionKey other = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  MakeDirs(dir / "share/victim");
  MakeDirs(dir / "share/planted");
  for (int i = 0; i < 20; ++i) {
    WriteFile(dir / ("share/victim/p" + std::to_string(i) + ".png.zonk"),
              Xor(PngLike(300 + 8 * static_cast<std::size_t>(i), static_cast<unsigned>(i + 1))));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir / ("share/planted/p" + std::to_string(i) + ".png.zonk");
    WriteFile(path, Xor(PngLike(500 + 8 * static_cast<std::size_t>(i), static_cast<unsigned>(i + 90)), other));
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
  }
  const Outcome run = RunCli({"--find-key", "--delete-encrypted", dir / "share"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_FALSE(Contains(run.err, "Encryption key: ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "the groups belong to different owners")) << run.err;
  EXPECT_TRUE(Contains(run.err, "key " + key + ": 20 files of owner 0 in " + dir / "share/victim/")) << run.err;
  EXPECT_TRUE(Contains(run.err, "key 1122334455667788: 3 files of owner 4242 in " + dir / "share/planted/")) << run.err;
  EXPECT_EQ(NamesIn(dir / "share/victim").size(), 20u);
}

}  // namespace
}  // namespace testing_support
