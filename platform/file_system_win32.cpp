// Win32 implementation of the file-system layer.
//
// Paths and names stay UTF-8 in the engine; they become UTF-16 at every system call, and paths
// take the `\\?\` form so that no MAX_PATH limit applies and no name is reinterpreted (trailing
// dots and spaces, device names like "aux.txt").
//
// Exclusive access is the system's own: files are opened with share mode 0, so the open fails
// while any other handle of the file exists, and no other open succeeds while ours is held.
//
// A Folder is a directory handle opened without FILE_SHARE_DELETE, so the folder cannot be
// renamed, removed or replaced while it is held. Its entries are opened relative to that handle
// (NtCreateFile with OBJECT_ATTRIBUTES.RootDirectory, the counterpart of openat), never through a
// path rebuilt from the folder's name: a rebuilt path would be resolved again from the volume's
// root, through every ancestor, and an ancestor may have been swapped for a junction since (the
// held handle protects the folder itself, not the chain of names leading to it). Renames and
// deletions go through handles too (FileRenameInfo with RootDirectory, FileDispositionInfo).
//
// The files beside this one hold the parts: folder_win32.cpp, replacement_file_win32.cpp,
// directory_search_win32.cpp, write_target_win32.cpp, and what they share (file_system_win32.h:
// file_info_win32.cpp, owners_win32.cpp, relative_steps_win32.cpp).
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
char PathSeparator() { return '\\'; }
std::string WithSystemSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::int64_t File::Read(void* buffer, std::size_t size) {
  DWORD got = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(Handle(handle_), buffer, chunk, &got, nullptr)) {
    return ::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return got;
}

std::int64_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // A synchronous handle moves its position after an OVERLAPPED read too: put it back, so that
  // Read goes on where it was.
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(Handle(handle_), zero, &position, FILE_CURRENT)) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  const bool read = ::ReadFile(Handle(handle_), buffer, chunk, &got, &at) != 0;
  const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
  ::SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN);
  if (!read) return error == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

bool File::WriteAll(const void* buffer, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::WriteFile(Handle(handle_), bytes, chunk, &put, nullptr)) return false;
    if (put == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);  // a write that took nothing has set no reason of its own
      return false;
    }
    bytes += put;
    size -= put;
  }
  return true;
}

std::optional<FileStatus> File::Status() const {
  const auto info = InfoOf(Handle(handle_));
  if (!info) return std::nullopt;
  return StatusFrom(Handle(handle_), *info);
}

// NTFS keeps holes only in files marked sparse; a compressed file also has less storage than
// its size, so the mark is what is asked first.
bool File::HasHoles(const FileStatus& /*seen*/) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(Handle(handle_), FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) == 0 ||
      !::GetFileInformationByHandleEx(Handle(handle_), FileStandardInfo, &standard, sizeof standard)) {
    return false;
  }
  return standard.AllocationSize.QuadPart < standard.EndOfFile.QuadPart;
}

bool File::Sync() { return ::FlushFileBuffers(Handle(handle_)) != 0; }

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  return ::CloseHandle(Handle(std::exchange(handle_, kNoHandle))) != 0;
}

namespace {

// What the file or folder at `path` is, links followed as stat does.
std::optional<BY_HANDLE_FILE_INFORMATION> InfoAt(const Path& path) {
  auto wide = Win32Path(path);
  if (!wide) return std::nullopt;
  const Win32Handle handle(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  return InfoOf(handle.Get());
}

}  // namespace

bool FileExists(const Path& path) {
  const auto info = InfoAt(path);
  return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const Path& path) {
  const auto info = InfoAt(path);
  return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<FileIdentity> IdentityOf(const Path& path) {
  const auto info = InfoAt(path);
  if (!info) return std::nullopt;
  return IdentityFrom(*info);
}

// Windows has no small per-process handle limit to raise (a process may hold millions).
void RaiseOpenFileLimit() {}

std::size_t OpenFileLimit() { return std::size_t{1} << 20; }

bool IsOutOfHandles(const SystemError& error) {
  return error.code == ERROR_TOO_MANY_OPEN_FILES || error.code == ERROR_NO_SYSTEM_RESOURCES;
}

bool IsNameTaken(const SystemError& error) {
  return error.code == ERROR_ALREADY_EXISTS || error.code == ERROR_FILE_EXISTS;
}

}  // namespace platform
