// Windows implementation of the volume kinds: the drive type the system reports for the volume
// that holds a folder (GetDriveTypeW of its mount point, which GetVolumePathNameW finds also for
// a volume mounted in a folder), and the fixed and network drives among A: to Z:.
//
// The mount-table and sysfs core that volumes.h declares for tests is Linux's alone and is not
// built here.
#include <windows.h>

#include "platform/volumes.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

VolumeKind KindOfDriveType(UINT type) {
  switch (type) {
    case DRIVE_FIXED: return VolumeKind::LocalDisk;
    case DRIVE_REMOTE: return VolumeKind::Network;
    case DRIVE_REMOVABLE: return VolumeKind::Removable;
    case DRIVE_CDROM: return VolumeKind::Optical;
    case DRIVE_RAMDISK: return VolumeKind::InMemory;
    default: return VolumeKind::Unknown;
  }
}

}  // namespace

VolumeKind VolumeKindOf(std::intptr_t folder_handle) {
  const auto path = FinalPathOf(reinterpret_cast<HANDLE>(folder_handle));
  if (!path) return VolumeKind::Unknown;
  const auto wide = WideFromUtf8(*path);
  if (!wide) return VolumeKind::Unknown;
  std::wstring root(wide->size() + 2, L'\0');
  if (!::GetVolumePathNameW(wide->c_str(), root.data(), static_cast<DWORD>(root.size()))) return VolumeKind::Unknown;
  root.resize(root.find(L'\0'));
  return KindOfDriveType(::GetDriveTypeW(root.c_str()));
}

std::vector<std::string> ListDriveRoots() {
  std::vector<std::string> roots;
  const DWORD drives = ::GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if ((drives & (1u << letter)) == 0) continue;
    const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    const wchar_t wide_root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
    const UINT type = ::GetDriveTypeW(wide_root);
    if (type == DRIVE_FIXED || type == DRIVE_REMOTE) roots.push_back(root);
  }
  return roots;
}

}  // namespace platform
