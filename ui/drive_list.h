// The first content of the object list: the roots of the fixed disks and network drives, in a
// stable order ("/" first). How they are found, and which kinds of volume are left out, is
// platform::ListDriveRoots's business (platform/volumes.h).
#pragma once

#include <string>
#include <vector>

// platform::ListDriveRoots; empty when the system's mount table cannot be read.
std::vector<std::string> ListDriveRoots();
