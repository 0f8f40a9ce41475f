// The walk over the object list: order, what is taken, abort points and the closing line.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "run/decryption_run.h"
#include "tests/queued_hand_over.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

// Records the log and the folders entered as one sequence of events.
class Walk : public ::testing::Test {
 protected:
  Walk() {
    hooks.FinishLog = [this](const std::string& line) { events.push_back(line); };
    hooks.FolderEntered = [this](const std::string& folder) { events.push_back("enter " + folder); };
    hooks.EventPass = [this] { ++event_passes; };
  }
  void Encrypt(const std::string& relative, const std::string& plain = "data") {
    std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
    WriteFile(dir / relative, Xor(plain));
  }
  Lines Run(const std::vector<std::string>& objects) {
    TDecryptionRun run(decrypter, abort, hooks);
    EXPECT_EQ(run.DecryptObjects(objects), 0);
    return events;
  }
  // Only the "Encrypted file" lines, the folders entered and "Finished!".
  Lines Outline() const {
    Lines outline;
    for (const std::string& event : events) {
      if (event.rfind("Encrypted file: ", 0) == 0 || event.rfind("enter ", 0) == 0 || event == "Finished!") {
        outline.push_back(event);
      }
    }
    return outline;
  }
  // The names in `folder` in the order the file system lists them.
  Lines ListingOf(const std::string& folder) const {
    Lines names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
  }

  TempDir dir;
  Lines events;
  int event_passes = 0;
  TDecrypterClass decrypter{[this](const std::string& line) { events.push_back(line); }, kKey};
  TAbortRequest abort;
  TRunHooks hooks;
};

TEST_F(Walk, AnEmptyListLogsOnlyFinished) { EXPECT_EQ(Run({}), (Lines{"Finished!"})); }

TEST_F(Walk, BlankAndMissingEntriesAreSkippedSilently) {
  EXPECT_EQ(Run({"", "   ", "\t", dir / "missing", dir / "missing.zonk"}), (Lines{"Finished!"}));
}

TEST_F(Walk, AListedFileComesBeforeTheFolderBelowIt) {
  Encrypt("first.zonk");
  Encrypt("folder/inner.zonk");
  Run({dir / "first.zonk", dir / "folder"});
  EXPECT_EQ(Outline(), (Lines{"Encrypted file: " + dir / "first.zonk", "enter " + dir / "folder/",
                              "Encrypted file: " + dir / "folder/inner.zonk", "Finished!"}));
  EXPECT_EQ(ReadFile(dir / "folder/inner"), "data");
}

TEST_F(Walk, GoesDepthFirstInTheOrderTheFileSystemListsEntries) {
  Encrypt("top/a.zonk");
  Encrypt("top/sub/c.zonk");
  Encrypt("top/z.zonk");
  const std::string top = dir / "top";
  Lines expected = {"enter " + top + "/"};
  for (const std::string& name : ListingOf(top)) {
    if (name == "sub") {
      expected.push_back("enter " + top + "/sub/");
      expected.push_back("Encrypted file: " + top + "/sub/c.zonk");
    } else {
      expected.push_back("Encrypted file: " + top + "/" + name);
    }
  }
  expected.push_back("Finished!");
  Run({top});
  EXPECT_EQ(Outline(), expected);
}

TEST_F(Walk, TakesHiddenFilesAndWalksFoldersNamedLikeEncryptedFiles) {
  Encrypt(".hidden.zonk");
  Encrypt("photos.zonk/inside.jpg.zonk");
  WriteFile(dir / "other.txt", "plain");
  Run({dir.path()});
  EXPECT_EQ(ReadFile(dir / ".hidden"), "data");
  EXPECT_EQ(ReadFile(dir / "photos.zonk/inside.jpg"), "data");
  for (const std::string& event : events) EXPECT_NE(event, "Encrypted file: " + dir / "photos.zonk");
  EXPECT_EQ(ReadFile(dir / "other.txt"), "plain");
}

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

TEST_F(Walk, AFolderListedTwiceIsWalkedTwice) {
  Encrypt("f/a.zonk");
  Run({dir / "f", dir / "f/"});
  EXPECT_EQ(Outline(), (Lines{"enter " + dir / "f/", "Encrypted file: " + dir / "f/a.zonk", "enter " + dir / "f/",
                              "Encrypted file: " + dir / "f/a.zonk", "Finished!"}));
}

TEST_F(Walk, EveryDirectoryEntryGetsAnEventPass) {
  Encrypt("a.zonk");
  WriteFile(dir / "b.txt", "");
  MakeDirs(dir / "sub");
  Run({dir.path()});
  // a.zonk, its output a, b.txt and sub may all be listed; "." and ".." of both folders too.
  const auto entries = static_cast<int>(ListingOf(dir.path()).size());
  EXPECT_GE(event_passes, 3 + 2 + 2);
  EXPECT_LE(event_passes, entries + 2 + 2);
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

TEST_F(Walk, AnAbortBeforeTheRunStartsNoEntry) {
  Encrypt("a.zonk");
  abort.Set();
  EXPECT_EQ(Run({dir / "a.zonk", dir.path()}), (Lines{"Finished!"}));
}

TEST_F(Walk, AnAbortDuringAFileFinishesItAndStartsNoOther) {
  for (const char* name : {"f/1.zonk", "f/2.zonk", "f/3.zonk", "g/4.zonk"}) Encrypt(name);
  TDecrypterClass aborting(
      [this](const std::string& line) {
        events.push_back(line);
        if (line.rfind("Encrypted file: ", 0) == 0) abort.Set();
      },
      kKey);
  TDecryptionRun run(aborting, abort, hooks);
  run.DecryptObjects({dir / "f", dir / "g"});
  const Lines outline = Outline();
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0], "enter " + dir / "f/");
  EXPECT_EQ(events.back(), "Finished!");
  // The file that was started is complete.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Status: Successfully processed!"), 1);
}

TEST_F(Walk, AnAbortOnEnteringAFolderHandlesNoneOfItsEntries) {
  Encrypt("top/sub/inner.zonk");
  Encrypt("top/sub/more/deeper.zonk");
  hooks.FolderEntered = [this](const std::string& folder) {
    events.push_back("enter " + folder);
    if (folder.ends_with("/sub/")) abort.Set();
  };
  Run({dir / "top", dir / "next"});
  EXPECT_EQ(Outline(), (Lines{"enter " + dir / "top/", "enter " + dir / "top/sub/", "Finished!"}));
}

TEST_F(Walk, OnAWorkerEveryHandOverRunsOnTheMainThread) {
  for (int i = 0; i < 20; ++i) Encrypt("tree/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".zonk");
  QueuedHandOver hand_over;
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> off_main{false};
  const auto on_main = [&] {
    if (std::this_thread::get_id() != main_id) off_main = true;
  };
  Lines lines;
  TDecrypterClass threaded(
      [&](const std::string& line) {
        on_main();
        lines.push_back(line);
      },
      kKey);
  TRunHooks worker_hooks;
  worker_hooks.FolderEntered = [&](const std::string&) { on_main(); };
  worker_hooks.EventPass = on_main;
  worker_hooks.FinishLog = [&](const std::string& line) {
    on_main();
    lines.push_back(line);
  };
  std::atomic<bool> done{false};
  std::thread worker([&] {
    TDecryptionRun(threaded, abort, worker_hooks).DecryptObjects({dir / "tree"});
    done = true;
  });
  hand_over.ServeUntil([&] { return done.load(); });
  worker.join();
  EXPECT_FALSE(off_main);
  EXPECT_EQ(lines.size(), 20u * 4 + 1);
  EXPECT_EQ(lines.back(), "Finished!");
}

}  // namespace
