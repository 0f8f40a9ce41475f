// The first content of the object list on Linux: the mount points of local disk and network
// file systems, standing in for the fixed and network drives of a drive-letter system.
//
// Pseudo and in-memory file systems (proc, sysfs, tmpfs, cgroup, ...) and optical media are left
// out, and so is every mount point that lies inside another one listed, because the walk reaches
// it from there. The order is stable: sorted by path, so "/" comes first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// From the text of a mount table in the format of /proc/self/mounts.
std::vector<std::string> ParseDriveRoots(std::string_view mountTable);
// From /proc/self/mounts; empty when it cannot be read.
std::vector<std::string> ListDriveRoots();
