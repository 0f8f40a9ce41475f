// Decrypting one file where POSIX means make the case: symbolic links, FIFOs, permission bits and
// owners, another user, a file renamed while open, a full disk (a small tmpfs).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "tests/process_file_fixture.h"

namespace {

using namespace testing_support;

TEST_F(ProcessFile, ReplacesALinkUnderTheOutputNameInsteadOfWritingThroughIt) {
  const std::string plain = Bytes(3000);
  const std::string victim = dir / "victim";
  WriteFile(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "b.txt").c_str()), 0);
  const std::string linked = Encrypt("b.txt.zonk", plain);
  decrypter.ProcessFile(linked);
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(std::filesystem::is_symlink(dir / "b.txt"), false);
  EXPECT_EQ(ReadFile(dir / "b.txt"), plain);
}

TEST_F(ProcessFile, AFifoIsNotOpened) {
  ASSERT_EQ(::mkfifo((dir / "pipe.zonk").c_str(), 0600), 0);
  EXPECT_EQ(decrypter.ProcessFile(dir / "pipe.zonk").outcome, TFileOutcome::NotOpened);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProcessFile, AnEntryOfAnOpenFolderIsNeverTakenThroughALinkButAGivenPathIs) {
  const std::string target = Encrypt("real.zonk", Bytes(100));
  ASSERT_EQ(::symlink(target.c_str(), (dir / "link.zonk").c_str()), 0);
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(decrypter.ProcessFile(decrypter.OwnContext(), *folder, "link.zonk", dir / "link.zonk").outcome,
            TFileOutcome::NotOpened);
  EXPECT_EQ(decrypter.ProcessFile(dir / "link.zonk").outcome, TFileOutcome::Decrypted);
}

TEST_F(ProcessFile, TheOutputGetsThePermissionsAndOwnerOfTheEncryptedFile) {
  // Modes the umask leaves whole are given at creation, the rest set afterwards: both must end
  // as the encrypted file's.
  const mode_t mask = ::umask(022);
  for (const mode_t mode : {0600u, 0644u, 0666u, 0755u, 0400u, 0640u}) {
    const std::string name = "private" + std::to_string(mode);
    const std::string input = Encrypt(name + ".zonk", Bytes(100));
    ::chmod(input.c_str(), mode);
    decrypter.ProcessFile(input);
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << std::oct << mode;
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
  ::umask(mask);
  struct stat st {};

  if (::geteuid() != 0) return;  // only root may hand a file to another owner
  const std::string foreign = Encrypt("foreign.zonk", Bytes(100));
  ASSERT_EQ(::chown(foreign.c_str(), 1234, 4321), 0);
  decrypter.ProcessFile(foreign);
  ASSERT_EQ(::stat((dir / "foreign").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
}

// The encrypted file opened by another process, or renamed away and replaced, while its output is
// written (Windows refuses both while the file is held with share mode 0).
TEST_F(ProcessFile, TheEncryptedFileIsNotDeletedWhenInUseOrReplaced) {
  std::unique_ptr<HeldOpenByChild> holder;
  {
    SCOPED_TRACE("held open for writing by another process");
    ExpectDeletion(
        /*read_only=*/false,
        [&](const std::string& input) { holder = std::make_unique<HeldOpenByChild>(input, true); },
        /*deleted=*/false);
    holder.reset();
  }
  {
    SCOPED_TRACE("replaced by another file of that name");
    ExpectDeletion(
        /*read_only=*/false,
        [&](const std::string& input) {
          ASSERT_EQ(::rename(input.c_str(), (input + ".moved").c_str()), 0);
          WriteFile(input, Xor(Bytes(3000, 9)));
        },
        /*deleted=*/false);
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
                         lines.lines.size() == 3 && lines.lines[0] == "Encrypted file: " + input &&
                         lines.lines[1].rfind("Not decrypted: its output ", 0) == 0 && lines.lines[2].empty();
    ::_exit(refused ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(dir / "a.txt"), "root's file");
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

// The disk fills up while the output is written (another writer takes the rest).
TEST_F(ProcessFileOnFullDisk, AFailedWriteLeavesNoOutputAndKeepsTheEncryptedFile) {
  RecordingLog log;
  const std::string filler = dir / "filler";
  TDecrypterClass decrypter(
      [&](const std::string& line) {
        log.lines.push_back(line);
        if (line.rfind("Decrypted file: ", 0) != 0) return;
        const std::string block(4096, 'f');
        std::FILE* fill = std::fopen(filler.c_str(), "wb");
        while (fill != nullptr && std::fwrite(block.data(), 1, block.size(), fill) == block.size() &&
               std::fflush(fill) == 0) {
        }
        if (fill != nullptr) std::fclose(fill);
      },
      kKey);
  decrypter.GetKeepEncryptedFiles().SetEnabledStatus(false);
  const std::string input = dir / "big.bin.zonk";
  const std::string encrypted = Xor(Bytes(60 * 1024));
  WriteFile(input, encrypted);
  WriteFile(dir / "big.bin", "previous output");

  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::Failed);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "big.bin",
                              "File could not be processed properly. Skipping ...",
                              "Not decrypted: writing the output failed: No space left on device; the "
                              "encrypted file is kept.",
                              ""}));
  EXPECT_EQ(ReadFile(input), encrypted);
  EXPECT_EQ(ReadFile(dir / "big.bin"), "previous output");
  std::filesystem::remove(filler);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

// An output the free space, less its reserve, cannot hold is never started: a planted file of
// that size would otherwise fill the volume (as root, its reserved blocks too).
TEST_F(ProcessFileOnFullDisk, AnOutputTheFreeSpaceCannotHoldIsNotStarted) {
  RecordingLog log;
  TDecrypterClass decrypter(log.Function(), kKey);
  const std::string input = dir / "big.bin.zonk";
  const std::string encrypted = Xor(Bytes(150 * 1024));
  WriteFile(input, encrypted);
  const TFileResult result = decrypter.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(result.refusal, TRefusal::NoSpace);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input,
                              "Not decrypted: the free space on its volume, less a reserve, cannot hold its output; the "
                              "encrypted file is kept.",
                              ""}));
  EXPECT_EQ(ReadFile(input), encrypted);
  EXPECT_FALSE(Exists(dir / "big.bin"));
}

// Holes wherever they are: the shortcut for files within one stored block must not hide a file
// that is all hole, however small.
TEST_F(ProcessFile, HolesAreFoundInSmallAndLargeFilesAlike) {
  struct Case {
    const char* name;
    std::size_t written;  // bytes written from the start
    off_t size;           // then truncated to this size
    bool holes;
  };
  const Case cases[] = {
      {"head-then-hole", 4, 64 << 20, true},  // first: it tells whether holes are reported at all
      {"dense-small", 3000, 3000, false},
      {"dense-one-block", 4096, 4096, false},
      {"dense-large", 256 * 1024, 256 * 1024, false},
      {"empty", 0, 0, false},
      {"all-hole-small", 0, 3000, true},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      const std::vector<char> bytes(c.written, 'x');
      if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      }
      std::fclose(file);
    }
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    platform::FileStatus status;
    auto opened = platform::OpenExclusiveForReading(path, &status);
    ASSERT_TRUE(opened) << c.name;
    const bool found = opened->HasHoles(status);
    if (c.holes && !found && std::string(c.name) == "head-then-hole") {
      GTEST_SKIP() << "this file system does not report holes";
    }
    EXPECT_EQ(found, c.holes) << c.name;
    // The look leaves the file at its start.
    char first = 0;
    if (c.written > 0) {
      EXPECT_EQ(opened->Read(&first, 1), 1) << c.name;
      EXPECT_EQ(first, 'x') << c.name;
    }
  }
}

// A file with holes was not written by this family, which writes every byte; decrypting one
// would turn its holes into real blocks.
TEST_F(ProcessFile, AFileWithHolesIsRefusedAndKeepsItsHoles) {
  const std::string input = dir / "planted.iso.zonk";
  {
    std::FILE* file = std::fopen(input.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("head", file);
    std::fclose(file);
  }
  ASSERT_EQ(::truncate(input.c_str(), 64 << 20), 0);
  platform::FileStatus status;
  auto opened = platform::OpenExclusiveForReading(input, &status);
  ASSERT_TRUE(opened);
  if (!opened->HasHoles(status)) GTEST_SKIP() << "this file system does not report holes";
  opened.reset();
  KeepEncryptedFiles(false);
  const TFileResult result = decrypter.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(result.refusal, TRefusal::HasHoles);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input,
                              "Not decrypted: the file has holes, so this family did not write it (it writes every "
                              "byte); the encrypted file is kept.",
                              ""}));
  EXPECT_TRUE(Exists(input));
  EXPECT_FALSE(Exists(dir / "planted.iso"));

  // A file of the same size that is written through has none.
  const std::string dense = Encrypt("dense.bin.zonk", Bytes(256 * 1024));
  EXPECT_EQ(decrypter.ProcessFile(dense).outcome, TFileOutcome::DecryptedAndDeleted);
}

TEST_F(ProcessFile, WithoutReplacingOutputsALinkUnderTheOutputNameStays) {
  ExpectOutputKept([](const std::string& output) { ASSERT_EQ(::symlink("/nonexistent", output.c_str()), 0); });
}

// In a sticky shared folder another user cannot delete a victim's file, but may plant a name
// beside it. Files made here are handed to two users (tests run as root).
TEST_F(ProcessFile, AnExistingOutputIsReplacedOnlyWhenItsOwnerOwnsTheEncryptedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
  constexpr uid_t kVictim = 1001;
  constexpr uid_t kPlanter = 1002;
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  struct Case {
    const char* what;
    uid_t output_owner;
    bool output_is_link;
    uid_t input_owner;
    bool replaced;
  };
  const Case cases[] = {
      {"a planted encrypted file beside the victim's file", kVictim, false, kPlanter, false},
      {"the victim's own encrypted file and earlier output", kVictim, false, kVictim, true},
      {"a link planted under the victim's output name", kPlanter, true, kVictim, false},
      {"the victim's own link under the output name", kVictim, true, kVictim, true},
  };
  KeepEncryptedFiles(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = dir / "thesis.txt";
    if (c.output_is_link) {
      ASSERT_EQ(::symlink("/etc/hostname", output.c_str()), 0);
    } else {
      WriteFile(output, "the victim's thesis");
    }
    ASSERT_EQ(::lchown(output.c_str(), c.output_owner, c.output_owner), 0);
    const std::string input = Encrypt("thesis.txt.zonk", "the planter's bytes");
    ASSERT_EQ(::chown(input.c_str(), c.input_owner, c.input_owner), 0);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    struct stat st {};
    ASSERT_EQ(::lstat(output.c_str(), &st), 0);
    if (c.replaced) {
      EXPECT_EQ(result.outcome, TFileOutcome::DecryptedAndDeleted);
      EXPECT_EQ(ReadFile(output), "the planter's bytes");
      EXPECT_EQ(st.st_uid, c.input_owner);
    } else {
      EXPECT_EQ(result.outcome, TFileOutcome::OutputNotCreated);
      EXPECT_EQ(result.refusal, TRefusal::OutputOwnedByOther);
      EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input,
                                  "Not decrypted: its output " + output +
                                      " exists and belongs to another owner than the encrypted file; the encrypted "
                                      "file is kept.",
                                  ""}));
      EXPECT_EQ(st.st_uid, c.output_owner);
      EXPECT_EQ(S_ISLNK(st.st_mode), c.output_is_link);
      EXPECT_TRUE(Exists(input));
    }
    EmptyTheFolder();
  }
}

// A file rewritten in place (same size, same name) while it was decrypted is not deleted: its
// new content is not what the output holds.
TEST_F(ProcessFile, AnEncryptedFileChangedInPlaceMeanwhileIsKept) {
  const std::string input = Encrypt("doc.dat.zonk", Bytes(3000));
  const std::string rewritten = Xor(Bytes(3000, 9));
  RecordingLog lines;
  TDecrypterClass deleting(
      [&](const std::string& line) {
        lines.lines.push_back(line);
        if (line.rfind("Decrypted file: ", 0) != 0) return;
        std::FILE* file = std::fopen(input.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fwrite(rewritten.data(), 1, rewritten.size(), file);
        std::fclose(file);
      },
      kKey);
  deleting.GetKeepEncryptedFiles().SetEnabledStatus(false);
  const TFileResult result = deleting.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::Decrypted);
  EXPECT_EQ(ReadFile(input), rewritten);
  EXPECT_EQ(lines.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "doc.dat",
                                "Status: Successfully processed!", ""}));
}

// --no-overwrite: an output another process makes between the look and the commit stays, and
// the file counts with the outputs that existed.
TEST_F(ProcessFile, WithoutReplacingOutputsOneMadeMeanwhileStaysAndCountsAsExisting) {
  const std::string input = Encrypt("a.txt.zonk", "restored");
  TDecrypterClass careful(
      [&](const std::string& line) {
        if (line.rfind("Decrypted file: ", 0) == 0) WriteFile(dir / "a.txt", "made meanwhile");
      },
      kKey);
  careful.SetReplaceExistingOutputs(false);
  EXPECT_EQ(careful.ProcessFile(input).outcome, TFileOutcome::OutputExists);
  EXPECT_EQ(ReadFile(dir / "a.txt"), "made meanwhile");
  EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace
