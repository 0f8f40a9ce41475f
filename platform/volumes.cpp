#include "platform/volumes.h"

namespace platform {

bool IsWalkedByDefault(VolumeKind kind) {
  // Unknown stays out: the default list leaves it out too, and a walk run as root with deletion
  // on should not enter a file system nobody recognised unless the user listed a folder on it.
  return kind == VolumeKind::LocalDisk || kind == VolumeKind::Network;
}

}  // namespace platform
