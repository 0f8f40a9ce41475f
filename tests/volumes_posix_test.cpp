// Volume kinds and the default object list: which file systems a walk enters by default.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/volumes_linux.h"
#include "tests/test_support.h"

namespace {

using platform::BlockDeviceFacts;
using platform::VolumeKind;
using testing_support::MakeDirs;
using testing_support::TempDir;
using testing_support::WriteFile;

// Checks how a file system is sorted into a volume kind, and which kinds a walk enters by default,
// from made-up input up to the running system. Hand-written facts go straight to ClassifyVolume, a
// small device tree in a temporary folder goes through ReadBlockDeviceFacts, and mount tables
// given as text go through DriveRootsFromMountTable with a classifier passed in. The last tests
// ask about real folders, and one of them mounts a tmpfs, which needs root.
constexpr std::uint64_t kFuseMagic = FUSE_SUPER_MAGIC;
// A device that is known and has no special trait. This differs from having no device facts at
// all: an unlisted type counts as LocalDisk with this value but as Unknown with std::nullopt.
const BlockDeviceFacts kFixedDisk{};
const BlockDeviceFacts kUsbStick{.usb = true};
const BlockDeviceFacts kRemovableFlag{.removable = true};
const BlockDeviceFacts kCdDrive{.removable = true, .optical = true};
const BlockDeviceFacts kLoop{.loop = true};
const BlockDeviceFacts kZram{.in_memory = true};

TEST(ClassifyVolume, FixedDisksAndNetworkMountsAreWalkedEverythingElseIsNot) {
  struct TCase {
    const char* name;
    // In the rows these are the file system's magic number, its type name and the device facts. A
    // magic of 0 leaves the name to decide, as for "btrfs" and "nfs4".
    platform::VolumeFacts facts;
    VolumeKind expected;
  };
  // The rows also fix which fact wins. ext4 alone ends as LocalDisk, Removable, InMemory or Image
  // depending on the device below it, and tmpfs magic beats the name "ext4". FUSE file systems
  // share one magic, so only the name tells "fuse.sshfs" (Network) from "fuse.mystery" (Unknown).
  const TCase cases[] = {
      {"ext4 on a fixed disk", {EXT4_SUPER_MAGIC, "ext4", kFixedDisk}, VolumeKind::LocalDisk},
      {"ext4 on a USB stick that says it is not removable", {EXT4_SUPER_MAGIC, "ext4", kUsbStick}, VolumeKind::Removable},
      {"vfat on removable media", {MSDOS_SUPER_MAGIC, "vfat", kRemovableFlag}, VolumeKind::Removable},
      {"fuseblk (NTFS) on a USB disk", {kFuseMagic, "fuseblk", kUsbStick}, VolumeKind::Removable},
      {"fuseblk (NTFS) on a fixed disk", {kFuseMagic, "fuseblk", kFixedDisk}, VolumeKind::LocalDisk},
      {"btrfs known by name only", {0, "btrfs", kFixedDisk}, VolumeKind::LocalDisk},
      {"an unlisted type on a fixed disk", {0x12345678, "newfs", kFixedDisk}, VolumeKind::LocalDisk},
      {"an unlisted type without a device", {0x12345678, "newfs", std::nullopt}, VolumeKind::Unknown},
      {"a container's overlay root", {OVERLAYFS_SUPER_MAGIC, "overlay", std::nullopt}, VolumeKind::LocalDisk},
      {"tmpfs", {TMPFS_MAGIC, "tmpfs", std::nullopt}, VolumeKind::InMemory},
      {"ext4 on a zram disk", {EXT4_SUPER_MAGIC, "ext4", kZram}, VolumeKind::InMemory},
      {"the magic wins over a misleading name", {TMPFS_MAGIC, "ext4", std::nullopt}, VolumeKind::InMemory},
      {"a squashfs snap on a loop device", {SQUASHFS_MAGIC, "squashfs", kLoop}, VolumeKind::Image},
      {"an ext4 image file on a loop device", {EXT4_SUPER_MAGIC, "ext4", kLoop}, VolumeKind::Image},
      {"erofs", {0, "erofs", std::nullopt}, VolumeKind::Image},
      {"iso9660 in a CD drive", {ISOFS_SUPER_MAGIC, "iso9660", kCdDrive}, VolumeKind::Optical},
      {"an ISO image on a loop device", {ISOFS_SUPER_MAGIC, "iso9660", kLoop}, VolumeKind::Image},
      {"udf without device facts", {UDF_SUPER_MAGIC, "udf", std::nullopt}, VolumeKind::Optical},
      {"nfs4 by magic", {NFS_SUPER_MAGIC, "nfs4", std::nullopt}, VolumeKind::Network},
      {"nfs4 by name", {0, "nfs4", std::nullopt}, VolumeKind::Network},
      {"cifs", {CIFS_SUPER_MAGIC, "cifs", std::nullopt}, VolumeKind::Network},
      {"sshfs over FUSE", {kFuseMagic, "fuse.sshfs", std::nullopt}, VolumeKind::Network},
      {"a FUSE file system of no known kind", {kFuseMagic, "fuse.mystery", std::nullopt}, VolumeKind::Unknown},
      {"proc", {PROC_SUPER_MAGIC, "proc", std::nullopt}, VolumeKind::Pseudo},
      {"cgroup2", {CGROUP2_SUPER_MAGIC, "cgroup2", std::nullopt}, VolumeKind::Pseudo},
      {"autofs by name", {0, "autofs", std::nullopt}, VolumeKind::Pseudo},
  };
  for (const TCase& c : cases) {
    const VolumeKind kind = platform::ClassifyVolume(c.facts);
    EXPECT_EQ(kind, c.expected) << c.name;
    // Derived from the expected kind, not the returned one, so a wrong classification cannot move
    // this expectation along with it.
    const bool walked = c.expected == VolumeKind::LocalDisk || c.expected == VolumeKind::Network;
    EXPECT_EQ(platform::IsWalkedByDefault(kind), walked) << c.name;
  }
}

// A miniature sysfs: device folders under devices/, and dev/block/MAJ:MIN links to them, as the
// kernel lays them out.
class SysfsTree : public ::testing::Test {
 protected:
  // A null `removable` writes no flag file, which is how partitions are added. Adding the same
  // number twice throws, because the link already exists.
  void AddDevice(const std::string& major_minor, const std::string& folder, const char* removable) {
    MakeDirs(root.path() + "/" + folder);
    if (removable) WriteFile(root.path() + "/" + folder + "/removable", std::string(removable) + "\n");
    MakeDirs(root.path() + "/dev/block");
    // The target is relative to the link's own folder: two steps up from dev/block lead back to
    // the root of the tree.
    std::filesystem::create_directory_symlink("../../" + folder, root.path() + "/dev/block/" + major_minor);
  }
  // The partition lies inside its disk's folder and has a `partition` file but no removable flag,
  // so that flag can only be learned from the disk above it.
  void AddPartition(const std::string& major_minor, const std::string& disk_folder, const std::string& name) {
    AddDevice(major_minor, disk_folder + "/" + name, nullptr);
    WriteFile(root.path() + "/" + disk_folder + "/" + name + "/partition", "1\n");
  }
  std::optional<BlockDeviceFacts> Facts(unsigned major, unsigned minor) const {
    return platform::ReadBlockDeviceFacts(root.path(), major, minor);
  }
  // Each test gets its own fixture object, and with it an empty tree that is removed afterwards.
  TempDir root;
};

// Builds the whole tree first, then asks for the facts by device number. The USB stick's flag is
// "0", so only its place below usb2 gives it away, while the card reader has no USB in its path
// and is known by its flag alone.
TEST_F(SysfsTree, TellsRemovableUsbOpticalLoopAndStackedDevicesApart) {
  const std::string sata = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
  const std::string usb = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
  const std::string reader = "devices/pci0000:00/0000:00:1c.0/host7/target7:0:0/7:0:0:0/block/sdc";
  AddDevice("8:0", sata, "0");
  AddPartition("8:1", sata, "sda1");
  AddDevice("8:16", usb, "0");  // many USB sticks do not set the flag
  AddPartition("8:17", usb, "sdb1");
  AddDevice("8:32", reader, "1");
  AddPartition("8:33", reader, "sdc1");
  AddDevice("11:0", "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1");
  AddDevice("7:0", "devices/virtual/block/loop0", "0");
  // LUKS opened on the USB stick's partition: the mapping's only trace of the stick is slaves/.
  AddDevice("254:0", "devices/virtual/block/dm-0", "0");
  MakeDirs(root.path() + "/devices/virtual/block/dm-0/slaves");
  // Five steps up from dm-0/slaves pass dm-0, block, virtual and devices and end at the root, from
  // where the path goes down to the stick's partition.
  std::filesystem::create_directory_symlink("../../../../../" + usb + "/sdb1",
                                            root.path() + "/devices/virtual/block/dm-0/slaves/sdb1");
  AddDevice("254:1", "devices/virtual/block/dm-1", "0");
  MakeDirs(root.path() + "/devices/virtual/block/dm-1/slaves");
  // The counterpart to dm-0: the same kind of mapping over the SATA disk must stay free of flags,
  // so being a mapping is not itself taken as a sign of USB.
  std::filesystem::create_directory_symlink("../../../../../" + sata + "/sda1",
                                            root.path() + "/devices/virtual/block/dm-1/slaves/sda1");

  struct TCase {
    const char* name;
    unsigned major, minor;
    BlockDeviceFacts expected;
  };
  const TCase cases[] = {
      {"partition of a SATA disk", 8, 1, {}},
      {"partition of a USB stick", 8, 17, {.usb = true}},
      {"card reader disk with the removable flag", 8, 32, {.removable = true}},
      {"its partition takes the disk's flag", 8, 33, {.removable = true}},
      {"CD drive", 11, 0, {.removable = true, .optical = true}},
      {"loop device", 7, 0, {.loop = true}},
      {"LUKS mapping on the USB stick", 254, 0, {.usb = true}},
      {"LVM volume on the SATA disk", 254, 1, {}},
  };
  for (const TCase& c : cases) {
    const std::optional<BlockDeviceFacts> facts = Facts(c.major, c.minor);
    // An assertion, because the lines below dereference the optional.
    ASSERT_TRUE(facts) << c.name;
    EXPECT_EQ(facts->removable, c.expected.removable) << c.name;
    EXPECT_EQ(facts->usb, c.expected.usb) << c.name;
    EXPECT_EQ(facts->optical, c.expected.optical) << c.name;
    EXPECT_EQ(facts->loop, c.expected.loop) << c.name;
    EXPECT_EQ(facts->in_memory, c.expected.in_memory) << c.name;
  }
  // The answer must be empty, not facts with every flag false, since those would look like a fixed
  // disk.
  EXPECT_FALSE(Facts(9, 9)) << "no such device";
}

// Mount tables classified by type name, with the device facts of a few sources.
std::vector<std::string> RootsOf(const char* table) {
  // Sources missing here, such as "//srv/share" or "proc", get no device facts, so their type name
  // alone decides.
  const std::map<std::string, BlockDeviceFacts> devices = {
      {"/dev/sda1", kFixedDisk}, {"/dev/sda2", kFixedDisk}, {"/dev/sdb1", kUsbStick},
      {"/dev/sr0", kCdDrive},    {"/dev/loop3", kLoop}};
  // The classifier is passed in, so the table's parsing, nesting and sorting are tested without
  // touching real devices.
  return platform::DriveRootsFromMountTable(table, [&](const platform::MountEntry& entry) {
    platform::VolumeFacts facts;
    facts.type_name = entry.type;
    if (const auto found = devices.find(entry.source); found != devices.end()) facts.device = found->second;
    return platform::ClassifyVolume(facts);
  });
}

TEST(DriveRootsFromMountTable, ListsOutermostDiskAndNetworkMountsSorted) {
  struct TCase {
    const char* name;
    const char* table;
    std::vector<std::string> expected;
  };
  // A root is dropped when a listed one contains it: with / on disk, /home goes, but with / in
  // memory, /mnt/data is listed and /mnt/data/nfs goes. /data2 stays beside /data because nesting
  // needs a separator after the name. Escapes are octal, so \040 is a space and \134 a backslash,
  // and they may only be decoded once the fields are split, or the space would cut the path.
  const TCase cases[] = {
      {"pseudo, in-memory, optical and image mounts left out",
       "proc /proc proc rw 0 0\nsysfs /sys sysfs rw 0 0\ntmpfs /run tmpfs rw 0 0\n/dev/sda1 / ext4 rw 0 0\n"
       "devtmpfs /dev devtmpfs rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\n/dev/loop3 /snap/core/1 squashfs ro 0 0\n",
       {"/"}},
      {"nested under a listed root left out",
       "/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /home xfs rw 0 0\nserver:/export /mnt/nfs nfs4 rw 0 0\n", {"/"}},
      {"a live system: root in memory, the USB stick left out, the disk and share listed",
       "tmpfs / tmpfs rw 0 0\n/dev/sdb1 /media/user/STICK vfat rw 0 0\n/dev/sda2 /mnt/data ext4 rw 0 0\n"
       "//srv/share /mnt/share cifs rw 0 0\nhost:/x /mnt/data/nfs nfs rw 0 0\n",
       {"/mnt/data", "/mnt/share"}},
      {"sorted, duplicates once, a name prefix is not nesting",
       "//srv/data /srv/data cifs rw 0 0\n/dev/sda1 /data btrfs rw 0 0\n/dev/sda2 /data2 ext4 rw 0 0\n"
       "/dev/sda1 /data btrfs rw 0 0\n/dev/sda2 /data/inner ext4 rw 0 0\n",
       {"/data", "/data2", "/srv/data"}},
      {"a tmpfs mounted over a disk hides it", "/dev/sda2 /data ext4 rw 0 0\ntmpfs /data tmpfs rw 0 0\n", {}},
      {"escaped space, tab, newline and backslash, also at the end",
       "/dev/sda1 /media/My\\040Disk ext4 rw 0 0\n/dev/sda2 /mnt/a\\011b\\012c\\134 ext4 rw 0 0\n"
       "/dev/sda2 /mnt/end\\040 ext4 rw 0 0\n",
       {"/media/My Disk", "/mnt/a\tb\nc\\", "/mnt/end "}},
      {"bytes that are not UTF-8 pass through", "/dev/sda1 /mnt/\xff\xfe ext4 rw 0 0", {"/mnt/\xff\xfe"}},
      {"no disk at all, broken and relative lines skipped",
       "proc /proc proc rw 0 0\n\nbroken line\n/dev/sda1 relative ext4 rw 0 0\n", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(RootsOf(c.table), c.expected) << c.name;
}

// On the running system.
platform::VolumeKind KindOfFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened also gives Unknown, so the tests here expect other kinds and
  // fail on it.
  if (fd < 0) return VolumeKind::Unknown;
  const VolumeKind kind = platform::VolumeKindOf(fd);
  ::close(fd);
  return kind;
}

// This depends on the machine: it holds where / is on a disk, a network mount or a container's
// overlay, and not where the root is in memory. As every other path lies below /, it then has to
// come first in the list.
TEST(VolumeKindOf, TheRootIsWalkedAndListedAndKernelFoldersAreNot) {
  const VolumeKind root = KindOfFolder("/");
  EXPECT_TRUE(platform::IsWalkedByDefault(root)) << "kind " << static_cast<int>(root);
  const std::vector<std::string> roots = platform::ListDriveRoots();
  // Calling front() on an empty list would be undefined, so the test stops here instead.
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), "/") << "the default list and the kind of / disagree";
  EXPECT_EQ(KindOfFolder("/proc"), VolumeKind::Pseudo);
  EXPECT_EQ(KindOfFolder("/sys"), VolumeKind::Pseudo);
  // An invalid descriptor is answered with Unknown, a kind that is not walked by default.
  EXPECT_EQ(platform::VolumeKindOf(-1), VolumeKind::Unknown);
}

TEST(VolumeKindOf, AMountedTmpfsIsInMemoryDownToItsSubfolders) {
  TempDir dir;
  // The check for root comes first, so other users never attempt the mount. Root may be refused
  // too, as in a container, and then the test is skipped as well.
  if (::geteuid() != 0 || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  }
  // MNT_DETACH takes the mount out of the tree at once, even if something still has a file open in
  // it.
  const auto unmount = [&](void*) { ::umount2(dir.path().c_str(), MNT_DETACH); };
  // The pointer is only a non-null value that makes the deleter run; nothing is freed through it.
  // Being declared after `dir`, it is destroyed first, so the tmpfs is unmounted before TempDir
  // removes the folder, which could not be deleted while it is a mount point.
  const std::unique_ptr<void, decltype(unmount)> mounted(&dir, unmount);
  // Made after the mount, so both folders lie inside the tmpfs and not in the folder it covers.
  MakeDirs(dir / "inner/deeper");
  EXPECT_EQ(KindOfFolder(dir.path().c_str()), VolumeKind::InMemory);
  EXPECT_EQ(KindOfFolder((dir / "inner/deeper").c_str()), VolumeKind::InMemory);
}

}  // namespace
