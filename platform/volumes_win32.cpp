// Windows implementation of the volume kinds: the drive type the system reports for the volume
// that holds a folder (GetDriveTypeW of its mount point, which GetVolumePathNameW finds also for
// a volume mounted in a folder), and the fixed and network drives among A: to Z:.
//
// The mount-table and sysfs core that volumes.h declares for tests is Linux's alone and is not
// built here.
#include <windows.h>
#include <winioctl.h>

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

// The storage driver's seek-penalty answer for the volume (asked with no access rights, which
// the query needs none of); a volume or driver that does not answer seeks nothing known.
bool SeeksToRead(std::intptr_t folder_handle) {
  const auto path = FinalPathOf(reinterpret_cast<HANDLE>(folder_handle));
  if (!path) return false;
  const auto wide = WideFromUtf8(*path);
  if (!wide) return false;
  std::wstring root(wide->size() + 2, L'\0');
  if (!::GetVolumePathNameW(wide->c_str(), root.data(), static_cast<DWORD>(root.size()))) return false;
  root.resize(root.find(L'\0'));
  wchar_t volume[MAX_PATH + 1] = {};
  if (!::GetVolumeNameForVolumeMountPointW(root.c_str(), volume, MAX_PATH)) return false;
  std::wstring device(volume);
  if (!device.empty() && device.back() == L'\\') device.pop_back();  // the volume, not its root folder
  const HANDLE handle = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceSeekPenaltyProperty;
  query.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
  DWORD returned = 0;
  const bool asked = ::DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer,
                                       sizeof answer, &returned, nullptr) != 0;
  ::CloseHandle(handle);
  return asked && returned >= sizeof answer && answer.IncursSeekPenalty != FALSE;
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
