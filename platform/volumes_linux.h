// Linux: how volumes.h learns a volume's kind and the default list, as pure functions of what
// the kernel tells (statfs, the mount table, the sysfs device tree), so tests can give them any
// facts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace platform {

// What the kernel's device tree says of the block device under a volume.
struct BlockDeviceFacts {
  bool removable = false;  // removable media: the disk's flag (for a partition, its disk's), or an SD card
  bool usb = false;        // attached through USB (many sticks report removable=0)
  bool optical = false;    // a CD/DVD/BD drive
  bool loop = false;       // a loop device: a file mounted as a file system
  bool in_memory = false;  // a RAM disk (zram, brd)
};

struct VolumeFacts {
  std::uint64_t magic = 0;                 // statfs f_type; 0 when not known
  std::string_view type_name;              // the mount table's type ("ext4", "fuse.sshfs"); may be empty
  std::optional<BlockDeviceFacts> device;  // none when the volume has no block device
};

// The kind the facts make: the file-system type first (by magic, else by name), then the
// device's facts for a file system kept on a block device.
VolumeKind ClassifyVolume(const VolumeFacts& facts);

// The facts of block device `major`:`minor` from the sysfs tree at `sysfs_root` ("/sys" for the
// running kernel). std::nullopt when the tree has no such block device.
std::optional<BlockDeviceFacts> ReadBlockDeviceFacts(const std::string& sysfs_root, unsigned major,
                                                     unsigned minor);

// One line of a mount table, its fields unescaped.
struct MountEntry {
  std::string source;
  std::string mount_point;
  std::string type;
};

// The default list from a mount table in the format of /proc/self/mounts and a classifier of its
// entries. When a mount point appears more than once, its last line counts (it hides the others).
// Malformed lines are skipped.
std::vector<std::string> DriveRootsFromMountTable(std::string_view mount_table,
                                                  const std::function<VolumeKind(const MountEntry&)>& kind_of);

}  // namespace platform
