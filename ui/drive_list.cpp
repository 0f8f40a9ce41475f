#include "ui/drive_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace {

// File systems that keep user files on a disk or across the network. Anything else (kernel
// pseudo file systems, tmpfs, squashfs images, optical media) holds nothing to decrypt.
const std::set<std::string, std::less<>> kDiskAndNetworkTypes = {
    "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "nilfs2", "bcachefs", "zfs",
    "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "hfs", "hfsplus", "overlay",
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "virtiofs",
    "fuse.sshfs", "fuse.glusterfs", "fuse.ceph", "fuse.s3fs", "fuse.rclone", "davfs", "fuse.davfs2"};

// Mount tables escape space, tab, newline and backslash as three octal digits.
std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool LiesInside(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  if (outer == "/") return true;
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/';
}

}  // namespace

std::vector<std::string> ParseDriveRoots(std::string_view mountTable) {
  std::vector<std::string> points;
  std::istringstream lines{std::string(mountTable)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    if (!kDiskAndNetworkTypes.contains(type)) continue;
    points.push_back(Unescape(mountPoint));
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

  std::vector<std::string> roots;
  for (const std::string& point : points) {
    const bool nested = std::any_of(roots.begin(), roots.end(),
                                    [&](const std::string& kept) { return LiesInside(point, kept); });
    if (!nested) roots.push_back(point);
  }
  return roots;
}

std::vector<std::string> ListDriveRoots() {
  std::ifstream table("/proc/self/mounts");
  if (!table) return {};
  const std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
  return ParseDriveRoots(text);
}
