// The walk where POSIX means make the case: symbolic links, FIFOs, /proc, a mounted tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
