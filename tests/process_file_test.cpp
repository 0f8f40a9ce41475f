// Decrypting one file: content, log lines, the option, and every way it can go wrong.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/decrypter_class.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

class ProcessFile : public ::testing::Test {
 protected:
  std::string Encrypt(const std::string& name, const std::string& plain) {
    const std::string path = dir / name;
    WriteFile(path, Xor(plain));
    return path;
  }
  void KeepEncryptedFiles(bool keep) { decrypter.GetPossibleOptions()[0]->SetEnabledStatus(keep); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  RecordingLog log;
  TDecrypterClass decrypter{log.Function(), kKey};
};

TEST_F(ProcessFile, DecryptsFilesOfEverySizeAcrossChunkBoundaries) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{10240},
                                 std::size_t{10241}, (std::size_t{1} << 20) + 3, (std::size_t{3} << 20) + 5}) {
    const std::string plain = Bytes(size, static_cast<unsigned>(size));
    const std::string input = Encrypt("f.bin.zonk", plain);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::Decrypted) << size;
    EXPECT_EQ(result.bytes, size);
    EXPECT_EQ(ReadFile(dir / "f.bin"), plain) << size;
    EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "f.bin",
                                "Status: Successfully processed!", ""}));
    EXPECT_TRUE(Exists(input));
  }
}

TEST_F(ProcessFile, ReencryptingTheOutputGivesBackTheInput) {
  const std::string input = Encrypt("doc.txt.zonk", Bytes(50000));
  decrypter.ProcessFile(input);
  EXPECT_EQ(Xor(ReadFile(dir / "doc.txt")), ReadFile(input));
}

TEST_F(ProcessFile, WithTheOptionOffTheEncryptedFileGoesAfterSuccess) {
  KeepEncryptedFiles(false);
  const std::string input = Encrypt("empty.zonk", "");
  const TFileResult result = decrypter.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::DecryptedAndDeleted);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "empty",
                              "Deleted encrypted file: " + input, "Status: Successfully processed!", ""}));
  EXPECT_FALSE(Exists(input));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"empty"}));
}

TEST_F(ProcessFile, ReplacesAnExistingOutputAndALinkInsteadOfWritingThroughIt) {
  const std::string plain = Bytes(3000);
  const std::string input = Encrypt("a.txt.zonk", plain);
  WriteFile(dir / "a.txt", std::string(100000, 'x'));
  decrypter.ProcessFile(input);
  EXPECT_EQ(ReadFile(dir / "a.txt"), plain);

  const std::string victim = dir / "victim";
  WriteFile(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "b.txt").c_str()), 0);
  const std::string linked = Encrypt("b.txt.zonk", plain);
  decrypter.ProcessFile(linked);
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(std::filesystem::is_symlink(dir / "b.txt"), false);
  EXPECT_EQ(ReadFile(dir / "b.txt"), plain);
}

TEST_F(ProcessFile, AnOutputThatCannotBeCreatedLeavesEverythingAsItWas) {
  KeepEncryptedFiles(false);
  struct Case {
    const char* name;
    std::function<void(const std::string& output)> prepare;
  };
  const Case cases[] = {
      {"folder", [](const std::string& output) { MakeDirs(output + "/inside"); }},
      {"readonly",
       [](const std::string& output) {
         WriteFile(output, "old");
         ::chmod(output.c_str(), 0444);
       }},
  };
  for (const Case& c : cases) {
    const std::string input = Encrypt(std::string(c.name) + ".zonk", Bytes(2048));
    c.prepare(OutputNameFor(input));
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::OutputNotCreated) << c.name;
    EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, ""})) << c.name;
    EXPECT_EQ(ReadFile(input), Xor(Bytes(2048))) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "readonly"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "folder.zonk", "readonly", "readonly.zonk"}));
}

TEST_F(ProcessFile, AnOutputHeldOpenElsewhereIsNotReplaced) {
  const std::string input = Encrypt("busy.txt.zonk", Bytes(2048));
  WriteFile(dir / "busy.txt", "in use");
  HeldOpenByChild holder(dir / "busy.txt", /*for_writing=*/true);
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(dir / "busy.txt"), "in use");
}

TEST_F(ProcessFile, ANameWithoutExtensionIsNeverOverwritten) {
  const std::string input = dir / "noext";
  WriteFile(input, "secret");
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, ""}));
  EXPECT_EQ(ReadFile(input), "secret");
}

TEST_F(ProcessFile, AHardLinkToTheInputIsNotTakenAsOutput) {
  const std::string input = Encrypt("same.zonk", Bytes(900));
  ASSERT_EQ(::link(input.c_str(), (dir / "same").c_str()), 0);
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(input), Xor(Bytes(900)));
}

TEST_F(ProcessFile, AnInputThatCannotBeOpenedLogsNothing) {
  const std::string busy = Encrypt("busy.zonk", Bytes(100));
  {
    HeldOpenByChild holder(busy, /*for_writing=*/false);
    EXPECT_EQ(decrypter.ProcessFile(busy).outcome, TFileOutcome::NotOpened);
  }
  EXPECT_EQ(decrypter.ProcessFile(dir / "missing.zonk").outcome, TFileOutcome::NotOpened);
  MakeDirs(dir / "folder.zonk");
  EXPECT_EQ(decrypter.ProcessFile(dir / "folder.zonk").outcome, TFileOutcome::NotOpened);
  ASSERT_EQ(::mkfifo((dir / "pipe.zonk").c_str(), 0600), 0);
  EXPECT_EQ(decrypter.ProcessFile(dir / "pipe.zonk").outcome, TFileOutcome::NotOpened);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(Exists(dir / "busy"));
}

TEST_F(ProcessFile, AnEntryOfAnOpenFolderIsNeverTakenThroughALinkButAGivenPathIs) {
  const std::string target = Encrypt("real.zonk", Bytes(100));
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link.zonk").c_str()), 0);
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(decrypter.ProcessFile(*folder, "link.zonk", dir / "link.zonk").outcome, TFileOutcome::NotOpened);
  EXPECT_EQ(decrypter.ProcessFile(dir / "link.zonk").outcome, TFileOutcome::Decrypted);
}

TEST_F(ProcessFile, TheOutputGetsThePermissionsAndOwnerOfTheEncryptedFile) {
  const std::string input = Encrypt("private.zonk", Bytes(100));
  ::chmod(input.c_str(), 0600);
  decrypter.ProcessFile(input);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  if (::geteuid() != 0) return;  // only root may hand a file to another owner
  const std::string foreign = Encrypt("foreign.zonk", Bytes(100));
  ASSERT_EQ(::chown(foreign.c_str(), 1234, 4321), 0);
  decrypter.ProcessFile(foreign);
  ASSERT_EQ(::stat((dir / "foreign").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
}

TEST_F(ProcessFile, ThePermissionOptionIsReadForEveryFile) {
  const std::string first = Encrypt("one.zonk", "1");
  decrypter.ProcessFile(first);
  EXPECT_TRUE(Exists(first));
  KeepEncryptedFiles(false);
  const std::string second = Encrypt("two.zonk", "2");
  decrypter.ProcessFile(second);
  EXPECT_FALSE(Exists(second));
}

TEST_F(ProcessFile, AFailingLogFunctionEndsTheFileButNothingEscapes) {
  int calls = 0;
  TDecrypterClass failing(
      [&](const std::string& line) {
        ++calls;
        if (line.rfind("Decrypted file: ", 0) == 0) throw std::runtime_error("log full");
      },
      kKey);
  const std::string input = Encrypt("x.zonk", Bytes(100));
  EXPECT_NO_THROW(failing.ProcessFile(input));
  EXPECT_EQ(calls, 3);  // encrypted, decrypted (throws), closing empty line
  EXPECT_TRUE(Exists(input));
  EXPECT_FALSE(Exists(dir / "x"));
}

// With the option off, the encrypted file goes only when it still is exactly what was decrypted.
TEST_F(ProcessFile, TheEncryptedFileIsDeletedOnlyWhenUnchangedWritableAndNotInUse) {
  struct Case {
    const char* what;
    // Runs while the file is being decrypted (the input is open, the output not yet written).
    std::function<void(const std::string& input)> meanwhile;
    mode_t mode;
    bool deleted;
  };
  std::unique_ptr<HeldOpenByChild> holder;
  const Case cases[] = {
      {"untouched", {}, 0644, true},
      {"read-only", {}, 0444, false},
      {"held open for writing by another process",
       [&](const std::string& input) { holder = std::make_unique<HeldOpenByChild>(input, true); }, 0644, false},
      {"replaced by another file of that name",
       [&](const std::string& input) {
         ASSERT_EQ(::rename(input.c_str(), (input + ".moved").c_str()), 0);
         WriteFile(input, Xor(Bytes(3000, 9)));
       },
       0644, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Encrypt("doc.dat.zonk", Bytes(3000));
    ::chmod(input.c_str(), c.mode);
    const std::string before = ReadFile(input);
    RecordingLog lines;
    TDecrypterClass deleting(
        [&](const std::string& line) {
          lines.lines.push_back(line);
          if (line.rfind("Decrypted file: ", 0) == 0 && c.meanwhile) c.meanwhile(input);
        },
        kKey);
    deleting.GetPossibleOptions()[0]->SetEnabledStatus(false);
    const TFileResult result = deleting.ProcessFile(input);
    holder.reset();
    EXPECT_EQ(ReadFile(dir / "doc.dat"), Bytes(3000));
    EXPECT_EQ(Exists(input), !c.deleted);
    EXPECT_EQ(result.outcome, c.deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
    Lines expected = {"Encrypted file: " + input, "Decrypted file: " + dir / "doc.dat"};
    if (c.deleted) expected.push_back("Deleted encrypted file: " + input);
    expected.insert(expected.end(), {"Status: Successfully processed!", ""});
    EXPECT_EQ(lines.lines, expected);
    if (!c.deleted && Exists(input + ".moved")) {
      EXPECT_EQ(ReadFile(input + ".moved"), before);
    }
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

TEST_F(ProcessFile, AnOutputTheUserMayNotWriteIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user may not write";
  constexpr uid_t kNobody = 65534;
  ::chmod(dir.path().c_str(), 0777);
  const std::string input = Encrypt("a.txt.zonk", "user data");
  ASSERT_EQ(::chown(input.c_str(), kNobody, kNobody), 0);
  WriteFile(dir / "a.txt", "root's file");
  ::chmod((dir / "a.txt").c_str(), 0644);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    RecordingLog lines;
    TDecrypterClass as_user(lines.Function(), kKey);
    const bool refused = as_user.ProcessFile(input).outcome == TFileOutcome::OutputNotCreated &&
                         lines.lines == Lines{"Encrypted file: " + input, ""};
    ::_exit(refused ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(dir / "a.txt"), "root's file");
}

TEST_F(ProcessFile, AFileTheCallerHoldsIsNeverReplacedByAnOutput) {
  const std::string input = Encrypt("run.log.zonk", "old log");
  WriteFile(dir / "run.log", "the log of this run");
  decrypter.HoldFile(*platform::IdentityOf(dir / "run.log"));
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(dir / "run.log"), "the log of this run");
}

// While an output is written it has no name in the folder where the file system allows that,
// so a crash leaves nothing behind.
TEST(ReplacementFile, HasNoNameUntilCommittedAndReplacesAtomically) {
  TempDir dir;
  WriteFile(dir / "out", "previous");
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  auto replacement = platform::ReplacementFile::Create(*folder, "out", nullptr);
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(replacement->Content().WriteAll("new", 3));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"out"}));
  EXPECT_EQ(ReadFile(dir / "out"), "previous");
  ASSERT_TRUE(replacement->Commit(/*durable=*/true));
  EXPECT_EQ(ReadFile(dir / "out"), "new");

  auto fresh = platform::ReplacementFile::Create(*folder, "fresh", nullptr);
  ASSERT_TRUE(fresh);
  fresh->Discard();
  EXPECT_FALSE(Exists(dir / "fresh"));
}

// A full disk: a small tmpfs mounted for the test (needs root).
class ProcessFileOnFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }
  TempDir dir;
  bool mounted = false;
};

TEST_F(ProcessFileOnFullDisk, AFailedWriteLeavesNoOutputAndKeepsTheEncryptedFile) {
  RecordingLog log;
  TDecrypterClass decrypter(log.Function(), kKey);
  decrypter.GetPossibleOptions()[0]->SetEnabledStatus(false);
  const std::string input = dir / "big.bin.zonk";
  const std::string encrypted = Xor(Bytes(150 * 1024));
  WriteFile(input, encrypted);
  WriteFile(dir / "big.bin", "previous output");

  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::Failed);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "big.bin",
                              "File could not be processed properly. Skipping ...", ""}));
  EXPECT_EQ(ReadFile(input), encrypted);
  EXPECT_EQ(ReadFile(dir / "big.bin"), "previous output");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

}  // namespace

namespace {

const TDecryptionKey kOtherKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Every output is held against what its type must begin with before it takes its name; with
// deletion on, a file whose output contradicts its type keeps its encrypted original.
TEST_F(ProcessFile, EachOutputIsCheckedAndAMismatchKeepsTheEncryptedFile) {
  struct Case {
    const char* what;
    std::string name;
    std::string encrypted;
    TCheckVerdict verdict;
    std::string signature;
    bool deleted;
  };
  const Case cases[] = {
      {"a PNG decrypted with the right key", "photo.png.zonk", Xor(PngLike()), TCheckVerdict::Verified, "PNG", true},
      {"a PNG encrypted with another key", "photo.png.zonk", Xor(Xor(PngLike(), kOtherKey)), TCheckVerdict::Mismatch,
       "PNG", false},
      {"a PNG in capitals", "PHOTO.PNG.zonk", Xor(PngLike()), TCheckVerdict::Verified, "PNG", true},
      {"random bytes named as a PDF", "paper.pdf.zonk", Xor(Bytes(5000)), TCheckVerdict::Mismatch, "PDF", false},
      {"an extension without entry", "data.xyz.zonk", Xor(Bytes(5000)), TCheckVerdict::Unchecked, "", true},
      {"text without byte order mark", "notes.txt.zonk", Xor("plain words"), TCheckVerdict::Unchecked, "Text", true},
  };
  KeepEncryptedFiles(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = dir / c.name;
    WriteFile(input, c.encrypted);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.signature, c.signature);
    const std::string output = OutputNameFor(input);
    // The output is written in every case: the user may still want to look at it.
    EXPECT_EQ(ReadFile(output), Xor(c.encrypted));
    EXPECT_EQ(Exists(input), !c.deleted);
    EXPECT_EQ(result.outcome, c.deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
    Lines expected = {"Encrypted file: " + input, "Decrypted file: " + output};
    if (c.deleted) expected.push_back("Deleted encrypted file: " + input);
    expected.insert(expected.end(), {"Status: Successfully processed!", ""});
    EXPECT_EQ(log.lines, expected);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

// Outputs not to be replaced: whatever stands under the output name stays, and the file is
// neither opened nor logged.
TEST_F(ProcessFile, WithoutReplacingOutputsAnythingUnderTheOutputNameStays) {
  decrypter.SetReplaceExistingOutputs(false);
  KeepEncryptedFiles(false);
  struct Case {
    const char* what;
    std::function<void(const std::string& output)> make;
  };
  const Case cases[] = {
      {"an edited output", [](const std::string& output) { WriteFile(output, "edited since"); }},
      {"an empty output", [](const std::string& output) { WriteFile(output, ""); }},
      {"a link", [](const std::string& output) { ASSERT_EQ(::symlink("/nonexistent", output.c_str()), 0); }},
      {"a folder", [](const std::string& output) { MakeDirs(output); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Encrypt("a.txt.zonk", "restored");
    c.make(dir / "a.txt");
    const auto before = Entries();
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::OutputExists);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ReadFile(input), Xor("restored"));
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
  // A missing output is made as always.
  const std::string input = Encrypt("b.txt.zonk", "fresh");
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::DecryptedAndDeleted);
  EXPECT_EQ(ReadFile(dir / "b.txt"), "fresh");
}

}  // namespace
