// What kind of volume a folder lies on, and the default object list built from those kinds.
//
// The default list holds the roots of the fixed disks and network drives. A walk started there
// crosses into another volume only when IsWalkedByDefault allows its kind, so removable and
// optical media, in-memory file systems, file-system images and kernel pseudo file systems are
// walked only when the user lists a folder on them. Nothing here throws; what cannot be learned
// makes a volume Unknown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class VolumeKind { LocalDisk, Network, Removable, Optical, InMemory, Image, Pseudo, Unknown };

// What kind of volume holds the open folder `folder_fd` (an open directory descriptor on POSIX).
// A descriptor that cannot be examined gives Unknown.
VolumeKind VolumeKindOf(std::intptr_t folder_fd);

// Whether a walk started elsewhere may cross into a volume of this kind: LocalDisk and Network
// only. Unknown is not, because the default list leaves it out as well.
bool IsWalkedByDefault(VolumeKind kind);

// The default object list: roots of the local disks and network mounts, sorted by path (so "/"
// comes first), mount points below another listed root left out. Empty when the mount table
// cannot be read.
std::vector<std::string> ListDriveRoots();

}  // namespace platform
