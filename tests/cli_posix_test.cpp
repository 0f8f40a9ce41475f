// quorvale-decrypt as a black box, in what only POSIX has: signals, links, FIFOs, devices,
// permission bits, other users, names with control characters and a pseudo terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/key_derivation.h"
#include "tests/cli_fixture.h"
#include "tests/cli_runner_posix.h"
#include "tests/system_users_posix.h"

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

// A low open-file limit (set in the child, soft and hard alike, so it cannot be raised) starves
// neither the walk nor the workers: every file of a tree of 40 folders three deep is restored.
TEST_F(Cli, ALowOpenFileLimitCostsNoFile) {
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 5; ++b) {
      for (int c = 0; c < 2; ++c) {
        const std::string folder = "low/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
        MakeDirs(dir / folder);
        for (int i = 0; i < 10; ++i) WriteFile(dir / (folder + "/f" + std::to_string(i) + ".txt.zonk"), Xor(Bytes(3000)));
      }
    }
  }
  struct Case {
    rlim_t limit;
    std::vector<std::string> jobs;
  };
  const Case cases[] = {{16, {"--jobs", "2"}}, {24, {}}, {16, {}}, {16, {"--jobs", "1"}}};
  for (const Case& c : cases) {
    // Each case restores the tree anew (a rerun over restored files would only find them done).
    std::vector<std::filesystem::path> outputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "low")) {
      if (entry.is_regular_file() && entry.path().extension() != ".zonk") outputs.push_back(entry.path());
    }
    for (const auto& output : outputs) std::filesystem::remove(output);
    std::vector<std::string> arguments = {"--key", key, "--log", dir / "low-log.txt", "--report", dir / "low.jsonl"};
    arguments.insert(arguments.end(), c.jobs.begin(), c.jobs.end());
    arguments.push_back(dir / "low");
    const Outcome run = RunCliPreparedBy(arguments, [limit = c.limit] {
      const rlimit low{limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(126);
    });
    const std::string what = "limit " + std::to_string(c.limit) + (c.jobs.empty() ? "" : " --jobs " + c.jobs[1]);
    EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("Summary: 400 decrypted"), std::string::npos) << what << ": " << run.err.substr(0, 2000);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '!'), 400 + 1) << what;
  }
}

// Lone bytes 0x85 (NEL) and 0x9B (the one-byte CSI) are no UTF-8: in no locale do they reach
// standard output or the --log file as they are.
TEST_F(Cli, C1BytesOfNamesAreShownAsQuestionMarksInEveryLocale) {
  MakeDirs(dir / "c1");
  WriteFile(dir / "c1/nel\x85" "line.zonk", Xor("nel"));
  WriteFile(dir / "c1/csi\x9B" "31mred.zonk", Xor("csi"));
  for (const char* locale : {"C", "C.UTF-8"}) {
    // Restored anew in each locale (a rerun would find the outputs already restored).
    std::filesystem::remove(dir / "c1/nel\x85" "line");
    std::filesystem::remove(dir / "c1/csi\x9B" "31mred");
    const Outcome run = RunCliPreparedBy({"--key", key, "--log", dir / "log.txt", dir / "c1"},
                                         [locale] { ::setenv("LC_ALL", locale, 1); });
    EXPECT_EQ(run.exit_code, 0) << locale << ": " << run.err;
    const std::string log = ReadFile(dir / "log.txt");
    for (const std::string& shown : {run.out, log}) {
      EXPECT_NE(shown.find("Encrypted file: " + dir / "c1/nel?line.zonk"), std::string::npos) << locale << shown;
      EXPECT_NE(shown.find("Decrypted file: " + dir / "c1/csi?31mred"), std::string::npos) << locale << shown;
      EXPECT_EQ(shown.find_first_of("\x85\x9B"), std::string::npos) << locale;
    }
  }
  EXPECT_EQ(ReadFile(dir / "c1/csi\x9B" "31mred"), "csi");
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

// A record target that another user made beforehand (his mode 600 or 666): replaced, it would
// keep his bits and he could write lines into it; it is refused before anything is done.
TEST_F(Cli, ARecordTargetOfAnotherUserIsAUsageError) {
  const SystemUsers users(1);
  if (!users.Made()) GTEST_SKIP() << users.Why();
  for (const char* option : {"--log", "--report"}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0666}}) {
      const std::string planted = dir / "restore-record.txt";
      WriteFile(planted, "planted line\n");
      ASSERT_EQ(::chmod(planted.c_str(), mode), 0);
      users.Give(planted, 0);
      const Outcome run = RunCli({"--key", key, option, planted, dir / "tree"});
      EXPECT_EQ(run.exit_code, 2) << option << " " << mode << ": " << run.err;
      EXPECT_NE(run.err.find("belongs to another user (" + std::to_string(users.Uid(0)) + ")"), std::string::npos)
          << run.err;
      EXPECT_EQ(ReadFile(planted), "planted line\n");
      EXPECT_FALSE(Exists(dir / "tree/a.txt")) << option << " " << mode;
    }
  }
}

// A PATH that is another user's link is not followed (it could lead the run into anyone's
// folder); a link of the running user's own is; both are told on standard error.
TEST_F(Cli, APathThatIsAnotherUsersLinkIsNotFollowed) {
  const SystemUsers users(1);
  if (!users.Made()) GTEST_SKIP() << users.Why();
  MakeDirs(dir / "victim/deep");
  WriteFile(dir / "victim/deep/z.txt.zonk", Xor("the victim's"));
  WriteFile(dir / "victim/v.txt.zonk", Xor("the victim's file"));
  MakeDirs(dir / "share/own");
  WriteFile(dir / "share/own/o.txt.zonk", Xor("own"));
  MakeDirs(dir / "mine");
  WriteFile(dir / "mine/m.txt.zonk", Xor("mine"));
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "share/evil").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "victim/v.txt.zonk").c_str(), (dir / "share/evil.txt.zonk").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "mine").c_str(), (dir / "share/mine").c_str()), 0);
  users.Give(dir / "share/evil", 0);
  users.Give(dir / "share/evil.txt.zonk", 0);
  struct Case {
    std::string path;
    std::string target;
  };
  const Case refused[] = {{dir / "share/evil", dir / "victim"},
                          {dir / "share/evil/", dir / "victim"},
                          {dir / "share/evil.txt.zonk", dir / "victim/v.txt.zonk"}};
  for (const Case& c : refused) {
    const Outcome run = RunCli({"--key", key, c.path, dir / "share/own", dir / "share/mine"});
    EXPECT_EQ(run.exit_code, 3) << c.path << ": " << run.err;
    EXPECT_NE(run.err.find("skipped, a symbolic link of another user, not followed: " + c.path + " -> " + c.target),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(Exists(dir / "victim/deep/z.txt")) << c.path;
    EXPECT_FALSE(Exists(dir / "victim/v.txt")) << c.path;
    EXPECT_FALSE(Exists(dir / "share/evil.txt")) << c.path;
    EXPECT_EQ(ReadFile(dir / "share/own/o.txt"), "own") << c.path;
    EXPECT_EQ(ReadFile(dir / "mine/m.txt"), "mine") << c.path;
    // The target named itself is walked.
    EXPECT_EQ(RunCli({"--key", key, c.target}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "victim/v.txt"), "the victim's file");
    std::filesystem::remove(std::string(dir / "victim/v.txt"));
    std::filesystem::remove(std::string(dir / "victim/deep/z.txt"));
  }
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

// The attack on the key search by one account: the victim's PNGs in two folders, and the
// planter's copy of one of them with one ciphertext bit flipped (it still supports the victim's
// key, and is his), beside more than four times as many PNGs of his key in more folders. The
// victim's files contradict the planter's key while the victim's key is fully supported by
// them: refused, both keys and both owners named, nothing written.
TEST_F(Cli, FindKeyRefusesAKeyThatOneOwnersFilesContradict) {
  const SystemUsers users(2);
  if (!users.Made()) GTEST_SKIP() << users.Why();
  const TDecryptionKey other = {0x3A, 0x91, 0x00, 0xFF, 0x5C, 0x17, 0xE4, 0x69};  // one bit off
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  MakeDirs(dir / "share");
  ASSERT_EQ(::chmod((dir / "share").c_str(), 01777), 0);
  const auto place = [&](const std::string& relative, const std::string& content, std::size_t user) {
    const std::string path = dir / ("share/" + relative);
    MakeDirs(path.substr(0, path.rfind('/')));
    WriteFile(path, content);
    users.Give(path, user);
  };
  std::string large;
  for (int i = 0; i < 5; ++i) {
    const std::string png = PngLike(i == 0 ? 20000 : 300 + 8 * static_cast<std::size_t>(i), static_cast<unsigned>(i + 1));
    if (i == 0) large = Xor(png);
    place("victim" + std::to_string(i % 2) + "/p" + std::to_string(i) + ".png.zonk", Xor(png), 0);
  }
  place("victim0/notes.txt", "the victim's restored notes", 0);
  std::string flipped = large;
  flipped[500] = static_cast<char>(flipped[500] ^ 0x10);
  place("planted0/copy.png.zonk", flipped, 1);
  for (int i = 0; i < 32; ++i) {
    place("planted" + std::to_string(i % 8) + "/q" + std::to_string(i) + ".png.zonk",
          Xor(PngLike(500 + 8 * static_cast<std::size_t>(i), static_cast<unsigned>(i + 90)), other), 1);
  }
  place("planted1/notes.txt.zonk", Xor("noise for the victim's notes", other), 1);
  const Outcome run = RunCli({"--find-key", "--delete-encrypted", dir / "share"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_FALSE(Contains(run.err, "Encryption key: ")) << run.err;
  const std::string victim = std::to_string(users.Uid(0));
  const std::string planter = std::to_string(users.Uid(1));
  EXPECT_TRUE(Contains(run.err, "key " + KeyText(other) + ": 32 files of owner " + planter + " in ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "key " + key + ": 5 files of owner " + victim + " in " + dir / "share/victim0/, " +
                                    dir / "share/victim1/"))
      << run.err;
  EXPECT_EQ(ReadFile(dir / "share/victim0/notes.txt"), "the victim's restored notes");
  EXPECT_FALSE(Exists(dir / "share/victim0/p0.png"));
}

}  // namespace
}  // namespace testing_support
