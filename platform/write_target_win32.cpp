// Where a file written to a path the user gave lands on Windows, and whose links lead there.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// How much of a `\\?\` path is its root ("\\?\C:\", "\\?\UNC\server\share\"); npos for a
// device path, which has no folders and so no links on its way.
std::size_t RootLength(const std::wstring& path) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  if (path.starts_with(kUnc)) {
    const std::size_t server_end = path.find(L'\\', kUnc.size());
    if (server_end == std::wstring::npos) return std::wstring::npos;
    const std::size_t share_end = path.find(L'\\', server_end + 1);
    return share_end == std::wstring::npos ? path.size() : share_end + 1;
  }
  if (path.starts_with(kLocal) && path.size() >= kLocal.size() + 2 && path[kLocal.size() + 1] == L':') {
    return std::min(path.size(), kLocal.size() + 3);
  }
  return std::wstring::npos;
}

// A `\\?\` path as people write it, for messages.
std::string ShownPath(const std::wstring& path) {
  std::wstring shown = path;
  if (shown.starts_with(L"\\\\?\\UNC\\")) {
    shown.replace(0, 8, L"\\\\");
  } else if (shown.starts_with(L"\\\\?\\")) {
    shown.erase(0, 4);
  }
  return Utf8FromWideLossy(shown);
}

// The first link on the way to `path` that belongs to an owner whose links are not followed, as
// a path for messages; empty when there is none. Every component is looked at itself
// (FILE_FLAG_OPEN_REPARSE_POINT); a link that may be followed is followed to where the system
// says it leads, and the rest of the path is looked at again from there. What is missing ends
// the look: nothing below it can be a link.
Expected<std::string> ForeignLinkOn(const Path& path) {
  auto wide = Win32Path(path);
  if (!wide) return Error(ERROR_NO_UNICODE_TRANSLATION);
  std::wstring current = std::move(*wide);
  constexpr int kMaxLinks = 40;
  int links = 0;
  for (;;) {
    const std::size_t root = RootLength(current);
    if (root == std::wstring::npos) return std::string();
    bool followed = false;
    for (std::size_t start = root; start < current.size() && !followed;) {
      const std::size_t end = std::min(current.find(L'\\', start), current.size());
      const std::wstring prefix = current.substr(0, end);
      start = end + 1;
      const Win32Handle itself(::CreateFileW(prefix.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                             nullptr));
      if (!itself) return std::string();
      const auto tag = TagInfoOf(itself.Get());
      if (!tag || !IsLinkReparse(tag->FileAttributes, tag->ReparseTag)) continue;
      // A link whose owner cannot be read is not followed.
      if (!IsUserOrAdministratorSid(OwnerOf(itself.Get()))) return ShownPath(prefix);
      if (++links > kMaxLinks) return Error(ERROR_CANT_RESOLVE_FILENAME);
      const Win32Handle through(::CreateFileW(prefix.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (!through) return std::string();  // a dangling link: ResolveWriteTarget refuses it
      const auto target = FinalPathOf(through.Get());
      if (!target) return LastSystemError();
      auto target_wide = Win32Path(*target);
      if (!target_wide) return Error(ERROR_NO_UNICODE_TRANSLATION);
      current = std::move(*target_wide) + current.substr(end);
      followed = true;
    }
    if (!followed) return std::string();
  }
}

}  // namespace

Expected<WriteTarget> ResolveWriteTarget(const Path& path) {
  WriteTarget target;
  target.path = path;
  auto foreign = ForeignLinkOn(path);
  if (!foreign) return foreign.Error();
  if (!foreign->empty()) {
    target.foreign_link = std::move(*foreign);
    return target;
  }
  auto wide = Win32Path(path);
  if (!wide) return Error(ERROR_NO_UNICODE_TRANSLATION);
  const Win32Handle handle(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Error(error);
    // Not found: either nothing is there, or a link whose target is missing. Following a
    // dangling link to the name it would create is not done on Windows: refused.
    const auto own = ::GetFileAttributesW(wide->c_str());
    if (own != INVALID_FILE_ATTRIBUTES) return Error(ERROR_CANT_RESOLVE_FILENAME);
    return target;
  }
  const DWORD type = ::GetFileType(handle.Get());
  const auto info = InfoOf(handle.Get());
  if (type != FILE_TYPE_DISK || !info) {
    target.kind = EntryKind::Other;
    // A disk-type handle without file information is a volume or a whole disk (\\.\PhysicalDrive0).
    target.block_device = type == FILE_TYPE_DISK;
  } else {
    target.status = StatusFrom(handle.Get(), *info);
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      target.kind = EntryKind::Directory;
    } else {
      target.kind = EntryKind::File;
      auto final_path = FinalPathOf(handle.Get());
      if (!final_path) return LastSystemError();
      target.path = std::move(*final_path);
    }
  }
  return target;
}

Expected<File> OpenInPlaceForWriting(const WriteTarget& target) {
  auto wide = Win32Path(target.path);
  if (!wide) return Error(ERROR_NO_UNICODE_TRANSLATION);
  const HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemError();
  return File(AsNative(handle));
}

}  // namespace platform
