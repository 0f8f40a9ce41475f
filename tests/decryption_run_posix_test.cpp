// The walk where POSIX means make the case: symbolic links, FIFOs, /proc, a mounted tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <latch>
#include <mutex>
#include <thread>
#include <utility>

#include "run/outputs_made.h"
#include "tests/walk_fixture.h"

namespace {

using namespace testing_support;

TEST_F(Walk, LinksAreNeitherFollowedNorDecryptedButAListedLinkIsTaken) {
  TempDir elsewhere;
  WriteFile(elsewhere / "outside.zonk", Xor("outside"));
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (dir / "folder-link").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere / "outside.zonk").c_str(), (dir / "file-link.zonk").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.zonk").c_str(), 0600), 0);
  EXPECT_EQ(Run({dir.path()}), (Lines{"enter " + dir.path() + "/", "Finished!"}));
  EXPECT_FALSE(Exists(elsewhere / "outside"));

  events.clear();
  Run({dir / "folder-link"});
  EXPECT_EQ(ReadFile(elsewhere / "outside"), "outside");
}

TEST_F(Walk, PseudoFileSystemsAreNotEntered) {
  if (!std::filesystem::exists("/proc/self")) GTEST_SKIP() << "no /proc here";
  EXPECT_EQ(Run({"/proc"}), (Lines{"enter /proc/", "Finished!"}));
}

// A walk of a disk does not cross into a memory file system (or a USB stick, an image, ...)
// mounted inside it, but walks one that is listed itself.
TEST_F(Walk, AnotherVolumeOfAKindNotWalkedByDefaultIsEnteredOnlyWhenListed) {
  MakeDirs(dir / "disk/mnt");
  Encrypt("disk/on-disk.zonk");
  if (::geteuid() != 0 || ::mount("tmpfs", (dir / "disk/mnt").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "needs root to mount a tmpfs";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir / "disk/mnt"};
  Encrypt("disk/mnt/in-memory.zonk");
  Run({dir / "disk"});
  EXPECT_EQ(ReadFile(dir / "disk/on-disk"), "data");
  EXPECT_FALSE(Exists(dir / "disk/mnt/in-memory"));
  Run({dir / "disk/mnt"});
  EXPECT_EQ(ReadFile(dir / "disk/mnt/in-memory"), "data");
}

// Names that differ only in the case of the extension give one output name. Whichever the walk
// meets first makes it; a later file of the same run never replaces it (with deletion on, the
// first encrypted file is gone by then, so that output is its only copy) and stays encrypted.
// Outputs are told apart by the files they are, not by their names: the same name in another
// folder is another output.
TEST_F(Walk, AnOutputMadeInARunIsNeverReplacedLaterInThatRun) {
  struct Case {
    const char* label;
    bool keep_encrypted;
    const char* second;  // beside "a.zonk", or in a folder below it
    bool second_decrypted;
  };
  const Case cases[] = {
      {"same folder, kept", true, "a.ZONK", false},
      {"same folder, deleted", false, "a.ZONK", false},
      {"subfolder, kept", true, "sub/a.Zonk", true},
      {"subfolder, deleted", false, "sub/a.Zonk", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir tree;
    decrypter.GetKeepEncryptedFiles().SetEnabledStatus(c.keep_encrypted);
    const std::string first = tree / "a.zonk";
    const std::string second = tree / c.second;
    MakeDirs(TextOf(PathOf(second).parent_path()));
    WriteFile(first, Xor("first file's data"));
    WriteFile(second, Xor("second file's data, longer"));
    events.clear();
    Run({tree.path()});

    // Whatever the order, each file's data is somewhere: in an output or still encrypted.
    for (const auto& [encrypted, plain] : {std::pair{first, std::string("first file's data")},
                                          std::pair{second, std::string("second file's data, longer")}}) {
      const std::string output = OutputNameFor(encrypted);
      const bool restored = Exists(output) && ReadFile(output) == plain;
      const bool still_encrypted = Exists(encrypted) && ReadFile(encrypted) == Xor(plain);
      EXPECT_TRUE(restored || still_encrypted) << encrypted;
    }
    const auto decrypted = std::count_if(events.begin(), events.end(), [](const std::string& line) {
      return line.rfind("Decrypted file: ", 0) == 0;
    });
    EXPECT_EQ(decrypted, c.second_decrypted ? 2 : 1);
    if (!c.second_decrypted) {
      // The later file's block is the one of an output that cannot be created, with its reason.
      const auto refused = std::adjacent_find(events.begin(), events.end(), [](const std::string& line,
                                                                               const std::string& next) {
        return line.rfind("Encrypted file: ", 0) == 0 && next.rfind("Not decrypted: its output ", 0) == 0;
      });
      ASSERT_NE(refused, events.end());
      EXPECT_NE(refused[1].find("cannot be replaced"), std::string::npos) << refused[1];
      EXPECT_TRUE(refused[2].empty()) << refused[2];
    }
  }
}

// A file met twice (given itself, and inside a folder given too) is the same encrypted file: its
// second meeting may replace its own output, as it could before the run kept a record, and
// finds it already holding the decrypted content.
TEST_F(Walk, AFileMetTwiceInARunIsDecryptedOnceAndThenFoundRestored) {
  TempDir tree;
  decrypter.GetKeepEncryptedFiles().SetEnabledStatus(true);
  const std::string encrypted = tree / "a.zonk";
  WriteFile(encrypted, Xor("the file's data"));
  events.clear();
  Run({encrypted, tree.path()});
  EXPECT_EQ(std::count(events.begin(), events.end(), "Status: Successfully processed!"), 1);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& line) { return line.rfind("Status: Already restored! ", 0) == 0; }),
            1);
  EXPECT_EQ(ReadFile(tree / "a"), "the file's data");
}

// The system gives a file's number again once the file is gone: neither a file the run deleted
// nor one whose number the run's new output took is the file that number stood for before.
TEST(OutputsMade, ANumberGivenAgainNeverStandsForTheFileThatHadIt) {
  const platform::FileIdentity first{1, 10}, output{1, 11}, second{1, 12}, third{1, 13};
  TOutputsMade outputs;
  outputs.Add(output, first);
  EXPECT_FALSE(outputs.MadeFromAnother(output, first)) << "the same file met again";
  outputs.Add(first, second);  // `first` was deleted, and the next output got its number
  EXPECT_TRUE(outputs.MadeFromAnother(output, first));

  TOutputsMade deleted;
  deleted.Add(output, third);
  deleted.Retire(third);  // deleted by the run; any file may get its number now
  EXPECT_TRUE(deleted.MadeFromAnother(output, third));
}

// Two workers of one run meet a.zonk and a.ZONK at the same moment. Both find no output yet, so
// only the placing decides: the look at what stands under the name and the placing there are one
// step for the run, so the output placed second never replaces the first (whose encrypted file
// is deleted by then) and its own encrypted file stays.
TEST(OutputsMade, TwoWorkersWithOneOutputNameNeverLoseAFile) {
  const std::string first_plain = Bytes(300000, 1);
  const std::string second_plain = Bytes(300000, 2);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    WriteFile(dir / "a.zonk", Xor(first_plain));
    WriteFile(dir / "a.ZONK", Xor(second_plain));
    std::mutex log_mutex;
    std::vector<std::string> log;
    TDecrypterClass decrypter(
        [&](const std::string& line) {
          const std::lock_guard lock(log_mutex);
          log.push_back(line);
        },
        kKey);
    decrypter.GetKeepEncryptedFiles().SetEnabledStatus(false);
    auto folder = platform::Folder::Open(dir.path());
    ASSERT_TRUE(folder);
    TOutputsMade outputs;
    std::latch start(2);
    const auto work = [&](const std::string& name) {
      start.arrive_and_wait();
      decrypter.ProcessFile(decrypter.OwnContext(), *folder, name, dir / name, /*follow_link=*/false, &outputs);
    };
    std::thread one(work, "a.zonk");
    std::thread other(work, "a.ZONK");
    one.join();
    other.join();
    const std::string output = Exists(dir / "a") ? ReadFile(dir / "a") : std::string();
    for (const auto& [name, plain] : {std::pair{"a.zonk", &first_plain}, std::pair{"a.ZONK", &second_plain}}) {
      const bool restored = output == *plain;
      const bool still_encrypted = Exists(dir / name) && ReadFile(dir / name) == Xor(*plain);
      EXPECT_TRUE(restored || still_encrypted) << name;
    }
  }
}

}  // namespace
