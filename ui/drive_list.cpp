#include "ui/drive_list.h"

#include "platform/volumes.h"

std::vector<std::string> ListDriveRoots() { return platform::ListDriveRoots(); }
