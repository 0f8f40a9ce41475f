// quorvale-decrypt as a black box: exit codes, standard output and the files on disk, the same on
// every system (cli_posix_test.cpp and cli_win32_test.cpp hold what only one system has).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli_fixture.h"

namespace testing_support {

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

// A pair proves its key: every decrypted file's encrypted original goes on request.
TEST_F(Cli, DeletesEncryptedFilesOnRequestAndSavesTheLog) {
  const Outcome run = RunCli({"--pair", dir / "pair/original.doc", dir / "pair/original.doc.zonk", "--delete-encrypted",
                              "--log", dir / "log.txt", dir / "tree/a.txt.zonk"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(Exists(dir / "tree/a.txt.zonk"));
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "alpha");
  const std::string a = dir / "tree/a.txt.zonk";
  EXPECT_EQ(ReadFile(dir / "log.txt"), kLogFileStart + ("Encrypted file: " + a + "\r\nDecrypted file: " + dir / "tree/a.txt" +
                                           "\r\nDeleted encrypted file: " + a +
                                           "\r\nStatus: Successfully processed!\r\n\r\nFinished!\r\n"));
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
      {"unknown option with control characters", {"--fa\x1b[2Jst\n", dir / "tree"}, 2, "unknown option --fa?[2Jst?\n"},
      {"malformed key with control characters", {"--key", "12\r\n34", dir / "tree"}, 2, "not \"12??34\""},
      {"--key twice", {"--key", key, "--key", "0011223344556677", dir / "tree"}, 2, "--key may be given only once"},
      {"--pair twice", {"--pair", "a", "b", "--pair", "c", "d", dir / "tree"}, 2, "--pair may be given only once"},
      {"--find-key twice", {"--find-key", "--find-key", dir / "tree"}, 2, "--find-key may be given only once"},
      {"--log twice", {"--key", key, "--log", dir / "1.log", "--log", dir / "2.log", dir / "tree"}, 2,
       "--log may be given only once"},
      {"--report twice", {"--key", key, "--report", dir / "1.jsonl", "--report", dir / "2.jsonl", dir / "tree"}, 2,
       "--report may be given only once"},
      {"both key sources", {"--key", key, "--pair", "a", "b", dir / "tree"}, 2, "give one of"},
      {"an option without its value", {"--key", key, dir / "tree", "--log"}, 2, "--log needs a value"},
      {"--pair with one file", {"--pair", "a"}, 2, "--pair needs 2 values"},
      {"--jobs out of range", {"--key", key, "--jobs", "65", dir / "tree"}, 2,
       "--jobs takes a number from 1 to 64, not \"65\""},
      {"--dry-run with a record", {"--key", key, "--dry-run", "--report", dir / "1.jsonl", dir / "tree"}, 2,
       "--dry-run writes nothing: it takes no --log or --report"},
      {"--report naming an encrypted file", {"--key", key, "--report", dir / "tree/a.txt.zonk", dir / "tree"}, 2,
       "--report must not name an encrypted file"},
      {"--report and --log naming one file", {"--key", key, "--log", dir / "1.log", "--report", dir / "1.log", dir / "tree"},
       2, "--report and --log must name different files"},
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
  // A usage error is one line, then where the usage is.
  EXPECT_EQ(RunCli({"--key", key}).err,
            "quorvale-decrypt: no PATH to decrypt given\nTry 'quorvale-decrypt --help' for more information.\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "tree/a.txt.zonk"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tree/a.txt"));
  EXPECT_FALSE(Exists(dir / "1.log"));
  EXPECT_FALSE(Exists(dir / "1.jsonl"));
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
  // The first run restored tree/sub: the second finds its output already in place.
  EXPECT_NE(run.err.find("Summary: 0 decrypted (0 verified, 0 unchecked), 0 mismatched, 0 failed, 2 skipped, 1 already restored"),
            std::string::npos)
      << run.err;
}

TEST_F(Cli, AFileThatIsNotDecryptedGivesExitCodeThree) {
  MakeDirs(dir / "tree/b.txt");  // a folder in the way of the output
  WriteFile(dir / "tree/b.txt.zonk", Xor("x"));
  const Outcome run = RunCli({"--key", key, dir / "tree/b.txt.zonk", dir / "tree/a.txt.zonk"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("Summary: 1 decrypted (0 verified, 1 unchecked), 0 mismatched, 1 failed, 0 skipped"), std::string::npos);
}

// The log file may never take the place of a file the run reads or restores, nor of a device.
TEST_F(Cli, TheLogFileNeverReplacesWhatTheRunReadsOrRestores) {
  WriteFile(dir / "tree/x.txt.zonk", Xor("only copy"));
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
  };
  for (const Case& c : cases) {
    const Outcome run = RunCli(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
    EXPECT_FALSE(Exists(dir / "tree/a.txt")) << c.what;
  }
  EXPECT_EQ(ReadFile(original), Bytes(4096));

  // The log is held from the start: the output of that name cannot be created, and the only
  // copy of that file stays.
  const Outcome run = RunCli({"--pair", original, encrypted, "--delete-encrypted", "--log", dir / "tree/x.txt",
                              dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(ReadFile(dir / "tree/x.txt.zonk"), Xor("only copy"));
  EXPECT_NE(ReadFile(dir / "tree/x.txt").find("Finished!"), std::string::npos);
  EXPECT_FALSE(Exists(dir / "tree/a.txt.zonk"));
}

// The results log on standard output is part of the result: losing it stops the run.
TEST_F(Cli, AStandardOutputThatCannotBeWrittenStopsTheRunWithCodeThree) {
  FillMany(300, 1024);
  for (const ChildOutput output : {ChildOutput::kClosed, ChildOutput::kReaderGone}) {
    SCOPED_TRACE(output == ChildOutput::kClosed ? "a closed standard output" : "a reader that went away");
    std::filesystem::remove(dir / "log.txt");
    const Outcome run = RunCli({"--key", key, "--log", dir / "log.txt", dir / "many"}, {.output = output, .on_first_output = {}});
    ExpectStoppedByALostStandardOutput(run, ReadFile(dir / "log.txt"), dir / "many");
  }
}

// Without a key the program ends as any run does: the records it made at the start are gone.
TEST_F(Cli, APairThatGivesNoKeyLeavesNoRecordBehind) {
  const Outcome run = RunCli({"--pair", dir / "tree/notes.txt", dir / "tree/notes.txt", "--log", dir / "run.log",
                              "--report", dir / "run.jsonl", dir / "tree"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("could not determine a valid key"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(dir / "run.log"));
  EXPECT_FALSE(Exists(dir / "run.jsonl"));
}

// A typed key is not proven: with deletion asked, only files whose outputs were verified lose
// their encrypted original; the summary says how many were kept, and after a mismatch nothing
// more is deleted.
TEST_F(Cli, WithATypedKeyOnlyVerifiedFilesAreDeletedAndTheRestAreCounted) {
  WriteFile(dir / "tree/photo.png.zonk", Xor(PngLike()));
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", dir / "tree"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(Exists(dir / "tree/photo.png.zonk"));
  EXPECT_TRUE(Exists(dir / "tree/a.txt.zonk"));
  EXPECT_TRUE(Exists(dir / "tree/sub/b.txt.zonk"));
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "alpha");
  EXPECT_NE(run.err.find("Summary: 3 decrypted (1 verified, 2 unchecked), 0 mismatched, 0 failed, 0 skipped\n"
                         "2 encrypted files kept although deletion was asked for"),
            std::string::npos)
      << run.err;

  const TDecryptionKey other = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  ClearFolder(dir / "tree");
  WriteFile(dir / "tree/wrong.png.zonk", Xor(PngLike(), other));
  const Outcome wrong = RunCli({"--key", key, "--delete-encrypted", dir / "tree/wrong.png.zonk"});
  EXPECT_EQ(wrong.exit_code, 3) << wrong.err;
  EXPECT_NE(wrong.err.find("no more encrypted files are deleted in this run"), std::string::npos) << wrong.err;
  EXPECT_TRUE(Exists(dir / "tree/wrong.png.zonk"));
}

// A file encrypted twice beside the once-encrypted one: the output would take the place of an
// encrypted file, perhaps the only copy, so it is refused and standard error says why.
TEST_F(Cli, AnOutputNeverTakesThePlaceOfAnEncryptedFile) {
  WriteFile(dir / "tree/a.txt.zonk.zonk", Xor("planted"));
  const Outcome run = RunCli({"--pair", dir / "pair/original.doc", dir / "pair/original.doc.zonk",
                              "--delete-encrypted", dir / "tree/a.txt.zonk.zonk"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(ReadFile(dir / "tree/a.txt.zonk"), Xor("alpha"));
  EXPECT_TRUE(Exists(dir / "tree/a.txt.zonk.zonk"));
  EXPECT_NE(run.err.find("is itself an encrypted file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("0 mismatched, 1 failed"), std::string::npos) << run.err;
}

namespace {

// The block of lines the results log holds for one encrypted file, its empty line excluded.
std::string BlockOf(const std::string& log, const std::string& encrypted) {
  const std::size_t start = log.find("Encrypted file: " + encrypted + "\n");
  if (start == std::string::npos) return {};
  return log.substr(start, log.find("\n\n", start) - start);
}

}  // namespace

// A pair that gives no key says why, after the program's name and before the no-key text; the
// exit codes stay those of a pair without key.
TEST_F(Cli, APairThatGivesNoKeyNamesItsCause) {
  WriteFile(dir / "pair/other.doc", Bytes(4096, 77));
  WriteFile(dir / "pair/short.doc.zonk", std::string(120, 'x'));
  WriteFile(dir / "pair/short.doc", std::string(120, 'y'));
  struct Case {
    const char* what;
    std::string first, second, cause;
  };
  const std::string original = dir / "pair/original.doc", encrypted = dir / "pair/original.doc.zonk";
  const Case cases[] = {
      {"a missing file", dir / "pair/gone.doc.zonk", original, dir / "pair/gone.doc.zonk" + ": no such file"},
      {"a folder", encrypted, dir / "tree", dir / "tree" + " is a folder, not a file"},
      {"neither named .zonk", original, dir / "pair/other.doc", "neither file of the pair ends in .zonk"},
      {"two 120-byte files", dir / "pair/short.doc.zonk", dir / "pair/short.doc",
       dir / "pair/short.doc.zonk" + " is shorter than 640 bytes (120 bytes)"},
      {"a pair that does not match", encrypted, dir / "pair/other.doc", "do not give a key that repeats every 8 bytes"},
      {"one file twice", encrypted, encrypted, "both names are the same file"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunCli({"--pair", c.first, c.second, dir / "tree"});
    EXPECT_EQ(run.exit_code, 1) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.rfind("quorvale-decrypt: ", 0), 0u) << c.what << ": " << run.err;
    const std::size_t cause = run.err.find(c.cause);
    EXPECT_LT(cause, run.err.find('\n')) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("could not determine a valid key"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_LT(cause, run.err.find("could not determine a valid key")) << c.what;
  }
  EXPECT_FALSE(Exists(dir / "tree/a.txt"));
}

// Every outcome's block on standard output says what happened: a failed check never reads as a
// success, a refused or kept file says why.
TEST_F(Cli, EveryOutcomeSaysWhatHappenedInItsBlock) {
  ClearFolder(dir / "tree");
  WriteFile(dir / "tree/fine.png.zonk", Xor(PngLike()));
  WriteFile(dir / "tree/notes.png.zonk", Xor(std::string(2000, 'n')));  // text under a picture's name
  WriteFile(dir / "tree/letter.txt.zonk", Xor("dear all"));
  WriteFile(dir / "tree/twice.zonk.zonk", Xor("once more"));
  WriteFile(dir / "tree/twice.zonk", Xor("once"));
  MakeDirs(dir / "tree/blocked.txt");
  WriteFile(dir / "tree/blocked.txt.zonk", Xor("in the way"));
  // A typed key is not proven, so asked deletions wait for a verified output.
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", "--jobs", "1", dir / "tree/fine.png.zonk",
                              dir / "tree/letter.txt.zonk", dir / "tree/twice.zonk.zonk", dir / "tree/blocked.txt.zonk",
                              dir / "tree/notes.png.zonk"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  struct Case {
    const char* file;
    std::vector<std::string> lines;  // lines the block holds
    bool success;                    // whether it reads "Status: Successfully processed!"
  };
  const Case cases[] = {
      {"fine.png.zonk", {"Deleted encrypted file: "}, true},
      {"letter.txt.zonk",
       {"Encrypted file kept: the key was not proven by a pair of an encrypted file and its original, and this file's "
        "check did not verify it."},
       true},
      {"twice.zonk.zonk",
       {"Not decrypted: its output " + dir / "tree/twice.zonk" +
        " exists and is itself an encrypted file; the encrypted file is kept."},
       false},
      {"blocked.txt.zonk", {"Not decrypted: its output " + dir / "tree/blocked.txt" + " exists and cannot be replaced"},
       false},
      {"notes.png.zonk",
       {"Status: Check failed! The decrypted file does not hold what a PNG file holds",
        "The decrypted file was written but contradicts its type; the encrypted file is kept. Check the key"},
       false},
  };
  for (const Case& c : cases) {
    const std::string block = BlockOf(run.out, dir / (std::string("tree/") + c.file));
    ASSERT_FALSE(block.empty()) << c.file << " has no block in:\n" << run.out;
    for (const std::string& line : c.lines) EXPECT_NE(block.find(line), std::string::npos) << c.file << ":\n" << block;
    EXPECT_EQ(block.find("Status: Successfully processed!") != std::string::npos, c.success) << c.file << ":\n" << block;
  }
  EXPECT_TRUE(Exists(dir / "tree/notes.png.zonk"));
  EXPECT_TRUE(Exists(dir / "tree/letter.txt.zonk"));
}

// A second run over restored files changes nothing and fails nothing, whatever the outputs'
// modes; an output that differs is still replaced, and --no-overwrite still leaves every output.
TEST_F(Cli, ASecondRunOverRestoredFilesIsCalm) {
  const Outcome first = RunCli({"--key", key, dir / "tree"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  MakeReadOnly(dir / "tree/a.txt");
  const Outcome second = RunCli({"--key", key, dir / "tree"});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.err.find("0 failed, 0 skipped, 2 already restored"), std::string::npos) << second.err;
  EXPECT_NE(BlockOf(second.out, dir / "tree/a.txt.zonk").find("Status: Already restored! " + dir / "tree/a.txt"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(second.out.find("Successfully processed!"), std::string::npos) << second.out;
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "alpha");

  WriteFile(dir / "tree/sub/b.txt", "betA");  // same length, one byte off: not the decrypted content
  const Outcome third = RunCli({"--key", key, dir / "tree/sub"});
  EXPECT_EQ(third.exit_code, 0) << third.err;
  EXPECT_EQ(ReadFile(dir / "tree/sub/b.txt"), "beta");

  const Outcome careful = RunCli({"--key", key, "--no-overwrite", dir / "tree"});
  EXPECT_EQ(careful.exit_code, 0) << careful.err;
  EXPECT_NE(careful.err.find("0 failed, 2 skipped"), std::string::npos) << careful.err;
}

}  // namespace testing_support

namespace testing_support {

// What goes where with --quiet, --verbose and --progress: the log leaves standard output but
// stays in --log; per-file notices are named a few times of each kind unless --verbose, and the
// rest counted; progress is shown in its plain form only when asked for off a terminal.
TEST_F(Cli, QuietVerboseAndProgressChooseWhatTheStreamsCarry) {
  FillMany(8, 100);
  ASSERT_EQ(RunCli({"--key", key, dir / "many"}).exit_code, 0);
  const std::string untold = "8 files skipped because their output exists, of which 3 were not named above";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::size_t skip_lines;
    bool untold_line;
    bool progress_lines;
  };
  const Case cases[] = {
      {"default", {}, 5, true, false},
      {"verbose", {"--verbose"}, 8, false, false},
      {"verbose, short", {"-v"}, 8, false, false},
      {"quiet keeps the notices", {"-q"}, 5, true, false},
      {"plain progress", {"--progress"}, 5, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--key", key, "--no-overwrite"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(dir / "many");
    const Outcome run = RunCli(arguments);
    EXPECT_EQ(run.exit_code, 0) << c.what << run.err;
    std::size_t skip_lines = 0;
    for (std::size_t at = run.err.find("skipped, output exists: "); at != std::string::npos;
         at = run.err.find("skipped, output exists: ", at + 1)) {
      ++skip_lines;
    }
    EXPECT_EQ(skip_lines, c.skip_lines) << c.what << run.err;
    EXPECT_EQ(run.err.find(untold) != std::string::npos, c.untold_line) << c.what << run.err;
    EXPECT_NE(run.err.find("Summary: 0 decrypted (0 verified, 0 unchecked), 0 mismatched, 0 failed, 8 skipped\n"),
              std::string::npos)
        << c.what << run.err;
    // Off a terminal nothing is redrawn in place.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << c.what;
    EXPECT_EQ(run.err.find("quorvale-decrypt: progress: 8 of 8 files, 800 B of 800 B, 100%, ") != std::string::npos,
              c.progress_lines)
        << c.what << run.err;
    const bool quiet = std::find(c.options.begin(), c.options.end(), "-q") != c.options.end();
    EXPECT_EQ(run.out, quiet ? "" : "Finished!\n") << c.what;
  }
  const Outcome quiet = RunCli({"--key", key, "--quiet", "--log", dir / "log.txt", dir / "tree"});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(ReadFile(dir / "log.txt").find("Status: Successfully processed!\r\n\r\nFinished!\r\n"), std::string::npos);
  EXPECT_NE(quiet.err.find("Summary: 2 decrypted"), std::string::npos);
}

}  // namespace testing_support
