// What one look at a Win32 handle tells: kinds, identities and statuses of files and folders.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file_system_win32.h"

namespace platform {

bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// Reparse points that lead elsewhere (symbolic links, junctions, mount points) are links; other
// kinds (cloud placeholders, deduplicated files) are the file or folder they stand for. A reparse
// point whose tag is not told (0, which no real tag is) is a link too, never followed: Wine 8
// lists a host symbolic link so, and a walk that took it for a folder would leave the tree.
bool IsLinkReparse(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag));
}

EntryKind KindFrom(DWORD attributes, DWORD tag) {
  if (IsLinkReparse(attributes, tag)) return EntryKind::Link;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory : EntryKind::File;
}

std::optional<BY_HANDLE_FILE_INFORMATION> InfoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Windows has no permission bits; the read-only attribute is what stands for "no write bit".
FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  status.identity = IdentityFrom(info);
  status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  status.links = info.nNumberOfLinks;
  status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
  return status;
}

// The same with what only the handle tells: its owner, and its write and change times.
FileStatus StatusFrom(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status = StatusFrom(info);
  status.owner = OwnerOf(handle);
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    status.modified = basic.LastWriteTime.QuadPart;
    status.changed = basic.ChangeTime.QuadPart;
  }
  return status;
}

std::optional<FILE_ATTRIBUTE_TAG_INFO> TagInfoOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return std::nullopt;
  return info;
}

}  // namespace platform
