// The default object list on Windows: the fixed and network drives among A: to Z:, in order.
// Wine's prefix has C: (its own folder) and Z: (the host's root), both fixed drives.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/volumes.h"

namespace {

TEST(ListDriveRoots, HoldsTheFixedAndNetworkDrivesInOrder) {
  const std::vector<std::string> roots = platform::ListDriveRoots();
  EXPECT_NE(std::find(roots.begin(), roots.end(), "C:\\"), roots.end());
  EXPECT_NE(std::find(roots.begin(), roots.end(), "Z:\\"), roots.end());
  EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const UINT type = ::GetDriveTypeA(root.c_str());
    const bool listed = std::find(roots.begin(), roots.end(), root) != roots.end();
    EXPECT_EQ(listed, type == DRIVE_FIXED || type == DRIVE_REMOTE) << root << " has drive type " << type;
  }
}

TEST(IsWalkedByDefault, TakesLocalDisksAndNetworkDrivesOnly) {
  using platform::VolumeKind;
  for (const VolumeKind kind : {VolumeKind::LocalDisk, VolumeKind::Network}) EXPECT_TRUE(platform::IsWalkedByDefault(kind));
  for (const VolumeKind kind : {VolumeKind::Removable, VolumeKind::Optical, VolumeKind::InMemory,
                               VolumeKind::Image, VolumeKind::Pseudo, VolumeKind::Unknown}) {
    EXPECT_FALSE(platform::IsWalkedByDefault(kind));
  }
}

}  // namespace
