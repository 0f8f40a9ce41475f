// Linux implementation of the volume kinds.
//
// The file-system type comes from fstatfs (f_type), which describes the open folder itself and
// cannot be spoofed by a mount table line; the mount table's type name is consulted only where
// the magic does not decide (FUSE, whose subtype names the real kind, and magics not listed here).
// Block-device facts come from sysfs: /sys/dev/block/MAJ:MIN links to the device's folder in the
// device tree, whose path shows the bus (…/usbN/…) and whose `removable` flag the driver sets.
#include "platform/volumes_linux.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Magics of file systems that <linux/magic.h> does not name.
constexpr std::uint64_t kConfigfsMagic = 0x62656570;
constexpr std::uint64_t kFusectlMagic = 0x65735543;
constexpr std::uint64_t kMqueueMagic = 0x19800202;
constexpr std::uint64_t kRpcPipefsMagic = 0x67596969;
constexpr std::uint64_t kRomfsMagic = 0x7275;
constexpr std::uint64_t kJfsMagic = 0x3153464a;
constexpr std::uint64_t kNtfsMagic = 0x5346544e;
constexpr std::uint64_t kHfsMagic = 0x4244;

struct MagicKind {
  std::uint64_t magic;
  VolumeKind kind;
};

// Kernel pseudo file systems hold no user files; the walk of platform/file_system_posix.cpp
// skips the same list.
constexpr MagicKind kKindsByMagic[] = {
    {PROC_SUPER_MAGIC, VolumeKind::Pseudo},       {SYSFS_MAGIC, VolumeKind::Pseudo},
    {DEVPTS_SUPER_MAGIC, VolumeKind::Pseudo},     {CGROUP_SUPER_MAGIC, VolumeKind::Pseudo},
    {CGROUP2_SUPER_MAGIC, VolumeKind::Pseudo},    {DEBUGFS_MAGIC, VolumeKind::Pseudo},
    {TRACEFS_MAGIC, VolumeKind::Pseudo},          {SECURITYFS_MAGIC, VolumeKind::Pseudo},
    {PSTOREFS_MAGIC, VolumeKind::Pseudo},         {BPF_FS_MAGIC, VolumeKind::Pseudo},
    {kConfigfsMagic, VolumeKind::Pseudo},         {kFusectlMagic, VolumeKind::Pseudo},
    {kMqueueMagic, VolumeKind::Pseudo},           {BINFMTFS_MAGIC, VolumeKind::Pseudo},
    {HUGETLBFS_MAGIC, VolumeKind::Pseudo},        {kRpcPipefsMagic, VolumeKind::Pseudo},
    {NSFS_MAGIC, VolumeKind::Pseudo},             {AUTOFS_SUPER_MAGIC, VolumeKind::Pseudo},
    {EFIVARFS_MAGIC, VolumeKind::Pseudo},         {SELINUX_MAGIC, VolumeKind::Pseudo},
    {SMACK_MAGIC, VolumeKind::Pseudo},            {BINDERFS_SUPER_MAGIC, VolumeKind::Pseudo},
    {TMPFS_MAGIC, VolumeKind::InMemory},          {RAMFS_MAGIC, VolumeKind::InMemory},
    {SQUASHFS_MAGIC, VolumeKind::Image},          {EROFS_SUPER_MAGIC_V1, VolumeKind::Image},
    {CRAMFS_MAGIC, VolumeKind::Image},            {CRAMFS_MAGIC_WEND, VolumeKind::Image},
    {kRomfsMagic, VolumeKind::Image},             {ISOFS_SUPER_MAGIC, VolumeKind::Optical},
    {UDF_SUPER_MAGIC, VolumeKind::Optical},       {NFS_SUPER_MAGIC, VolumeKind::Network},
    {SMB_SUPER_MAGIC, VolumeKind::Network},       {CIFS_SUPER_MAGIC, VolumeKind::Network},
    {SMB2_SUPER_MAGIC, VolumeKind::Network},      {V9FS_MAGIC, VolumeKind::Network},
    {CEPH_SUPER_MAGIC, VolumeKind::Network},      {AFS_SUPER_MAGIC, VolumeKind::Network},
    {AFS_FS_MAGIC, VolumeKind::Network},          {CODA_SUPER_MAGIC, VolumeKind::Network},
    {NCP_SUPER_MAGIC, VolumeKind::Network},       {EXT4_SUPER_MAGIC, VolumeKind::LocalDisk},
    {XFS_SUPER_MAGIC, VolumeKind::LocalDisk},     {BTRFS_SUPER_MAGIC, VolumeKind::LocalDisk},
    {F2FS_SUPER_MAGIC, VolumeKind::LocalDisk},    {kJfsMagic, VolumeKind::LocalDisk},
    {REISERFS_SUPER_MAGIC, VolumeKind::LocalDisk}, {NILFS_SUPER_MAGIC, VolumeKind::LocalDisk},
    {MSDOS_SUPER_MAGIC, VolumeKind::LocalDisk},   {EXFAT_SUPER_MAGIC, VolumeKind::LocalDisk},
    {kNtfsMagic, VolumeKind::LocalDisk},          {kHfsMagic, VolumeKind::LocalDisk},
    {ECRYPTFS_SUPER_MAGIC, VolumeKind::LocalDisk},
    // A container's root: its layers lie on the host's disk.
    {OVERLAYFS_SUPER_MAGIC, VolumeKind::LocalDisk},
};

struct NameKind {
  std::string_view name;
  VolumeKind kind;
};

// Mount table type names, for FUSE (whose magic says nothing of what it serves) and for file
// systems whose magic is not listed above.
constexpr NameKind kKindsByName[] = {
    {"ext2", VolumeKind::LocalDisk},     {"ext3", VolumeKind::LocalDisk},
    {"ext4", VolumeKind::LocalDisk},     {"xfs", VolumeKind::LocalDisk},
    {"btrfs", VolumeKind::LocalDisk},    {"f2fs", VolumeKind::LocalDisk},
    {"jfs", VolumeKind::LocalDisk},      {"reiserfs", VolumeKind::LocalDisk},
    {"nilfs2", VolumeKind::LocalDisk},   {"bcachefs", VolumeKind::LocalDisk},
    {"zfs", VolumeKind::LocalDisk},      {"vfat", VolumeKind::LocalDisk},
    {"msdos", VolumeKind::LocalDisk},    {"exfat", VolumeKind::LocalDisk},
    {"ntfs", VolumeKind::LocalDisk},     {"ntfs3", VolumeKind::LocalDisk},
    {"fuseblk", VolumeKind::LocalDisk},  {"hfs", VolumeKind::LocalDisk},
    {"hfsplus", VolumeKind::LocalDisk},  {"overlay", VolumeKind::LocalDisk},
    {"ecryptfs", VolumeKind::LocalDisk}, {"nfs", VolumeKind::Network},
    {"nfs4", VolumeKind::Network},       {"cifs", VolumeKind::Network},
    {"smb3", VolumeKind::Network},       {"smbfs", VolumeKind::Network},
    {"ncpfs", VolumeKind::Network},      {"afs", VolumeKind::Network},
    {"ceph", VolumeKind::Network},       {"glusterfs", VolumeKind::Network},
    {"9p", VolumeKind::Network},         {"virtiofs", VolumeKind::Network},
    {"davfs", VolumeKind::Network},      {"fuse.sshfs", VolumeKind::Network},
    {"fuse.glusterfs", VolumeKind::Network}, {"fuse.ceph", VolumeKind::Network},
    {"fuse.s3fs", VolumeKind::Network},  {"fuse.rclone", VolumeKind::Network},
    {"fuse.davfs2", VolumeKind::Network}, {"tmpfs", VolumeKind::InMemory},
    {"ramfs", VolumeKind::InMemory},     {"devtmpfs", VolumeKind::InMemory},
    {"squashfs", VolumeKind::Image},     {"erofs", VolumeKind::Image},
    {"cramfs", VolumeKind::Image},       {"romfs", VolumeKind::Image},
    {"fuse.squashfuse", VolumeKind::Image}, {"fuse.archivemount", VolumeKind::Image},
    {"iso9660", VolumeKind::Optical},    {"udf", VolumeKind::Optical},
    {"proc", VolumeKind::Pseudo},        {"sysfs", VolumeKind::Pseudo},
    {"devpts", VolumeKind::Pseudo},      {"cgroup", VolumeKind::Pseudo},
    {"cgroup2", VolumeKind::Pseudo},     {"debugfs", VolumeKind::Pseudo},
    {"tracefs", VolumeKind::Pseudo},     {"securityfs", VolumeKind::Pseudo},
    {"pstore", VolumeKind::Pseudo},      {"bpf", VolumeKind::Pseudo},
    {"configfs", VolumeKind::Pseudo},    {"fusectl", VolumeKind::Pseudo},
    {"mqueue", VolumeKind::Pseudo},      {"binfmt_misc", VolumeKind::Pseudo},
    {"hugetlbfs", VolumeKind::Pseudo},   {"rpc_pipefs", VolumeKind::Pseudo},
    {"nsfs", VolumeKind::Pseudo},        {"autofs", VolumeKind::Pseudo},
    {"efivarfs", VolumeKind::Pseudo},    {"selinuxfs", VolumeKind::Pseudo},
};

// The kind the file-system type alone gives; Unknown when neither magic nor name is listed.
VolumeKind KindOfFileSystem(std::uint64_t magic, std::string_view name) {
  if (magic != FUSE_SUPER_MAGIC) {
    const auto* found = std::find_if(std::begin(kKindsByMagic), std::end(kKindsByMagic),
                                     [&](const MagicKind& entry) { return entry.magic == magic; });
    if (found != std::end(kKindsByMagic)) return found->kind;
  }
  const auto* found = std::find_if(std::begin(kKindsByName), std::end(kKindsByName),
                                   [&](const NameKind& entry) { return entry.name == name; });
  return found != std::end(kKindsByName) ? found->kind : VolumeKind::Unknown;
}

// The first line of a small sysfs attribute file; empty when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Adds what the device folder `device` (canonical, inside `root`) tells. Device-mapper and md
// devices (LUKS, LVM, RAID) list the devices they stand on under slaves/: their media count too.
void AddFactsOfDevice(const fs::path& root, const fs::path& device, BlockDeviceFacts& facts, int depth) {
  std::error_code error;
  // A partition's flags live on its disk, the folder above.
  const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
  const std::string name = disk.filename().string();
  const std::string tree_path = disk.lexically_relative(root).generic_string();
  facts.removable |= ReadAttribute(disk / "removable") == "1" || ReadAttribute(disk / "device" / "type") == "SD";
  facts.usb |= tree_path.find("/usb") != std::string::npos;  // devices/pci…/usbN/…: a USB bus
  facts.optical |= name.starts_with("sr");
  facts.loop |= name.starts_with("loop");
  facts.in_memory |= name.starts_with("zram") || name.starts_with("ram");
  if (depth >= 8) return;  // stacks are a few levels deep; a loop in the tree must not recurse forever
  for (fs::directory_iterator slaves(disk / "slaves", error), end; !error && slaves != end; slaves.increment(error)) {
    const fs::path slave = fs::canonical(slaves->path(), error);
    if (!error) AddFactsOfDevice(root, slave, facts, depth + 1);
    error.clear();
  }
}

// Mount tables escape space, tab, newline and backslash as a backslash and three octal digits.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t stop = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, stop - start));
    at = stop;
  }
  return fields;
}

template <typename Action>
void ForEachLine(std::string_view text, Action action) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    action(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool LiesInside(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

struct MountInfo {
  std::string type;
  std::string source;
};

// The /proc/self/mountinfo line of device `device` (its third field is MAJ:MIN), for the type
// name and the source; std::nullopt when no line has it.
std::optional<MountInfo> FindMountInfo(dev_t device) {
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::optional<MountInfo> result;
  ForEachLine(ReadWholeFile("/proc/self/mountinfo"), [&](std::string_view line) {
    if (result) return;
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 7 || fields[2] != wanted) return;
    // Optional fields end with a lone "-"; type and source follow it.
    const auto separator = std::find(fields.begin() + 6, fields.end(), "-");
    if (fields.end() - separator < 3) return;
    result = MountInfo{Unescape(separator[1]), Unescape(separator[2])};
  });
  return result;
}

// The block device named by a mount source such as /dev/sdb1. Only paths under /dev are looked
// at: a FUSE source is free text chosen by whoever mounted it, and could name a path on a file
// system that stalls.
std::optional<dev_t> BlockDeviceOfSource(const std::string& source) {
  struct stat st {};
  if (!source.starts_with("/dev/") || ::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  return st.st_rdev;
}

std::optional<BlockDeviceFacts> FactsOfBlockDevice(dev_t device) {
  return ReadBlockDeviceFacts("/sys", major(device), minor(device));
}

}  // namespace

VolumeKind ClassifyVolume(const VolumeFacts& facts) {
  const VolumeKind by_type = KindOfFileSystem(facts.magic, facts.type_name);
  switch (by_type) {
    case VolumeKind::Pseudo:
    case VolumeKind::InMemory:
    case VolumeKind::Image:
    case VolumeKind::Network:
      return by_type;  // the device, if any, cannot change these
    default:
      break;
  }
  if (!facts.device) return by_type;
  const BlockDeviceFacts& device = *facts.device;
  if (device.optical) return VolumeKind::Optical;
  if (device.in_memory) return VolumeKind::InMemory;
  if (device.loop) return VolumeKind::Image;
  if (device.removable || device.usb) return VolumeKind::Removable;
  // A file system of a type not listed, kept on a fixed disk, is still a fixed disk.
  return by_type == VolumeKind::Optical ? VolumeKind::Optical : VolumeKind::LocalDisk;
}

std::optional<BlockDeviceFacts> ReadBlockDeviceFacts(const std::string& sysfs_root, unsigned major_number,
                                                     unsigned minor_number) {
  std::error_code error;
  const fs::path root = fs::canonical(sysfs_root, error);
  if (error) return std::nullopt;
  const fs::path link = root / "dev" / "block" / (std::to_string(major_number) + ":" + std::to_string(minor_number));
  const fs::path device = fs::canonical(link, error);
  if (error) return std::nullopt;
  BlockDeviceFacts facts;
  AddFactsOfDevice(root, device, facts, 0);
  return facts;
}

VolumeKind VolumeKindOf(std::intptr_t folder_fd) {
  const int fd = static_cast<int>(folder_fd);
  struct statfs fs_info {};
  struct stat st {};
  if (::fstatfs(fd, &fs_info) != 0 || ::fstat(fd, &st) != 0) return VolumeKind::Unknown;
  const auto magic = static_cast<std::uint64_t>(static_cast<unsigned long>(fs_info.f_type));
  const VolumeKind by_magic = KindOfFileSystem(magic, {});
  if (by_magic != VolumeKind::LocalDisk && by_magic != VolumeKind::Optical && by_magic != VolumeKind::Unknown)
    return by_magic;

  // The mount table is read only when the magic leaves the type open (FUSE, unlisted) or the
  // folder's device number is an anonymous one (btrfs, overlay), so the block device must come
  // from the mount's source.
  std::optional<MountInfo> info;
  if (by_magic == VolumeKind::Unknown || major(st.st_dev) == 0) info = FindMountInfo(st.st_dev);
  VolumeFacts facts;
  facts.magic = magic;
  if (info) facts.type_name = info->type;
  std::optional<dev_t> block;
  if (major(st.st_dev) != 0) block = st.st_dev;
  else if (info) block = BlockDeviceOfSource(info->source);
  if (block) facts.device = FactsOfBlockDevice(*block);
  return ClassifyVolume(facts);
}

std::vector<std::string> DriveRootsFromMountTable(std::string_view mount_table,
                                                  const std::function<VolumeKind(const MountEntry&)>& kind_of) {
  // Sorted by mount point; a later line for the same point replaces an earlier one.
  std::map<std::string, MountEntry> mounts;
  ForEachLine(mount_table, [&](std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 3) return;
    MountEntry entry{Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2])};
    if (!entry.mount_point.starts_with('/')) return;
    std::string point = entry.mount_point;
    mounts.insert_or_assign(std::move(point), std::move(entry));
  });

  std::vector<std::string> roots;
  for (const auto& [point, entry] : mounts) {
    // Sorted order puts an outer root before everything inside it, which the walk reaches from
    // there; such points need no look at their device.
    const bool nested = std::any_of(roots.begin(), roots.end(),
                                    [&](const std::string& kept) { return LiesInside(point, kept); });
    if (!nested && IsWalkedByDefault(kind_of(entry))) roots.push_back(point);
  }
  return roots;
}

std::vector<std::string> ListDriveRoots() {
  const std::string table = ReadWholeFile("/proc/self/mounts");
  return DriveRootsFromMountTable(table, [](const MountEntry& entry) {
    VolumeFacts facts;
    facts.type_name = entry.type;
    if (const std::optional<dev_t> device = BlockDeviceOfSource(entry.source)) facts.device = FactsOfBlockDevice(*device);
    return ClassifyVolume(facts);
  });
}

}  // namespace platform
