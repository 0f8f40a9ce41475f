// Win32 folders: a directory handle held without FILE_SHARE_DELETE, every entry reached
// relative to it.
#include <windows.h>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// Opens a folder by path (links in the path followed: a path the user gave). 0 or the error.
DWORD OpenFolderHandle(const Path& path, Win32Handle& handle) {
  auto wide = Win32Path(path);
  if (!wide) return ERROR_NO_UNICODE_TRANSLATION;
  // No FILE_SHARE_DELETE: nobody may rename or remove the folder while it is held.
  handle.Reset(::CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr));
  return handle ? 0 : ::GetLastError();
}

}  // namespace

Folder::~Folder() {
  if (handle_ != kNoHandle) ::CloseHandle(Handle(handle_));
}

Expected<Folder> Folder::Open(const Path& path) {
  Win32Handle handle;
  if (const DWORD error = OpenFolderHandle(path, handle)) return Error(error);
  // FILE_FLAG_BACKUP_SEMANTICS opens files as well; only a folder will do.
  const auto info = InfoOf(handle.Get());
  if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return info ? Error(ERROR_DIRECTORY) : LastSystemError();
  }
  return Folder(AsNative(handle.Release()), IdentityFrom(*info));
}

Expected<Folder> Folder::OpenParentOf(const Path& path, std::string& name) {
  const auto separator = path.find_last_of("/\\");
  if (separator == Path::npos) {
    // "C:name" names an entry of drive C's working folder.
    if (path.size() >= 2 && path[1] == ':') {
      name = path.substr(2);
      return Open(path.substr(0, 2));
    }
    name = path;
    return Open(".");
  }
  name = path.substr(separator + 1);
  // The separator of a root ("\", "C:\") belongs to the parent.
  const bool is_root = separator == 0 || (separator == 2 && path[1] == ':');
  return Open(path.substr(0, is_root ? separator + 1 : separator));
}

Expected<Folder> Folder::OpenChild(const std::string& name) const {
  if (!IsEntryName(name)) return Error(ERROR_INVALID_NAME);
  Win32Handle handle;
  if (const DWORD error = OpenRelative(Handle(handle_), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_DIRECTORY_FILE, 0,
                                       /*follow=*/false, handle)) {
    return Error(error);
  }
  const auto tag = TagInfoOf(handle.Get());
  const auto info = InfoOf(handle.Get());
  if (!tag || !info || IsLinkReparse(tag->FileAttributes, tag->ReparseTag)) {
    // A junction or directory link is refused, as O_NOFOLLOW refuses a symbolic link.
    return tag && info ? Error(ERROR_CANT_RESOLVE_FILENAME) : LastSystemError();
  }
  return Folder(AsNative(handle.Release()), IdentityFrom(*info));
}

EntryKind Folder::KindOf(const std::string& name) const {
  if (!IsEntryName(name)) return EntryKind::Missing;
  const Win32Handle handle = OpenForLooking(Handle(handle_), name);
  if (!handle) return EntryKind::Missing;
  const auto tag = TagInfoOf(handle.Get());
  const DWORD type = ::GetFileType(handle.Get());
  if (!tag) return EntryKind::Other;
  if (type != FILE_TYPE_DISK) return EntryKind::Other;
  return KindFrom(tag->FileAttributes, tag->ReparseTag);
}

std::optional<FileStatus> Folder::StatusOf(const std::string& name) const {
  if (!IsEntryName(name)) return std::nullopt;
  const Win32Handle handle = OpenForLooking(Handle(handle_), name);
  if (!handle) return std::nullopt;
  const auto info = InfoOf(handle.Get());
  if (!info) return std::nullopt;
  return StatusFrom(handle.Get(), *info);
}

std::optional<std::string> Folder::ForeignLinkTarget(const std::string& name) const {
  if (!IsEntryName(name)) return std::nullopt;
  const Win32Handle itself = OpenForLooking(Handle(handle_), name);
  if (!itself) return std::nullopt;
  const auto tag = TagInfoOf(itself.Get());
  if (!tag || !IsLinkReparse(tag->FileAttributes, tag->ReparseTag) || IsUserOrAdministratorSid(OwnerOf(itself.Get()))) {
    return std::nullopt;
  }
  Win32Handle through;
  if (OpenRelative(Handle(handle_), name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   FILE_OPEN, 0, 0, /*follow=*/true, through) == 0) {
    if (auto target = FinalPathOf(through.Get())) return std::move(*target);
  }
  return std::string("?");
}

std::optional<File> Folder::OpenForReading(const std::string& name, bool follow_link, FileStatus& status) const {
  if (!IsEntryName(name)) return std::nullopt;
  // Share mode 0: refused while anyone else has the file open, and nobody can open it meanwhile.
  // DELETE is asked for so that DeleteIfUnchanged can remove the file through this very handle;
  // where it is not granted, the file is still read (and then never deleted).
  const auto open = [&](ACCESS_MASK extra, bool follow, Win32Handle& handle) {
    return OpenRelative(Handle(handle_), name, FILE_READ_DATA | FILE_READ_ATTRIBUTES | extra, 0, FILE_OPEN,
                        FILE_NON_DIRECTORY_FILE, 0, follow, handle);
  };
  const auto open_either = [&](bool follow, Win32Handle& handle) {
    // READ_CONTROL reads the owner, which decides whether an existing output may be replaced.
    const DWORD error = open(DELETE | READ_CONTROL, follow, handle);
    return error == ERROR_ACCESS_DENIED ? open(0, follow, handle) : error;
  };
  Win32Handle opened;
  if (open_either(/*follow=*/false, opened) != 0) return std::nullopt;
  HANDLE handle = opened.Get();
  File file(AsNative(opened.Release()));
  const auto tag = TagInfoOf(handle);
  auto info = InfoOf(handle);
  if (!tag || !info || ::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  if ((tag->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const bool is_link = IsLinkReparse(tag->FileAttributes, tag->ReparseTag);
    if (is_link && !follow_link) return std::nullopt;
    // The data lies behind the reparse point: open again through it. A file (not a link) must
    // still be the one just looked at, so nothing swapped in between is read.
    const FileIdentity looked_at = IdentityFrom(*info);
    file.Close();
    if (open_either(/*follow=*/true, opened) != 0) return std::nullopt;
    handle = opened.Get();
    file = File(AsNative(opened.Release()));
    info = InfoOf(handle);
    if (!info || ::GetFileType(handle) != FILE_TYPE_DISK || (!is_link && IdentityFrom(*info) != looked_at)) {
      return std::nullopt;
    }
  }
  if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  status = StatusFrom(handle, *info);
  return file;
}

bool Folder::IsHeldOpenElsewhere(const std::string& name) const {
  if (!IsEntryName(name)) return false;
  Win32Handle handle;
  const DWORD error = OpenRelative(Handle(handle_), name, FILE_READ_DATA, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE, 0,
                                   /*follow=*/false, handle);
  return error == ERROR_SHARING_VIOLATION;
}

bool Folder::MayWrite(const std::string& name) const {
  if (!IsEntryName(name)) return false;
  const auto info = [&]() -> std::optional<BY_HANDLE_FILE_INFORMATION> {
    const Win32Handle looked = OpenForLooking(Handle(handle_), name);
    if (!looked) return std::nullopt;
    return InfoOf(looked.Get());
  }();
  if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  // The access check of the file's security descriptor, made by asking for write access. A
  // sharing violation says nothing about the permission (the exclusive open refuses such a file).
  Win32Handle handle;
  const DWORD error = OpenRelative(Handle(handle_), name, FILE_WRITE_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, 0,
                                   /*follow=*/false, handle);
  return error == 0 || error == ERROR_SHARING_VIOLATION;
}

bool Folder::DeleteIfUnchanged(const std::string& name, File& opened, const FileStatus& seen) const {
  if (!IsEntryName(name)) return false;
  // `opened` was opened with share mode 0, so no other open of the file exists, and without
  // FILE_SHARE_DELETE its name cannot have been changed: the handle still is the entry `name`.
  // The deletion goes through that handle, so no swapped entry can be removed instead. The times
  // tell a change made before the file was opened here from none (a writer that came first).
  const HANDLE handle = Handle(opened.Native());
  const auto held = InfoOf(handle);
  const auto named = StatusOf(name);
  if (!held || !named || (held->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  const FileStatus now = StatusFrom(handle, *held);
  const bool unchanged = now.size == seen.size && now.identity == seen.identity && now.modified == seen.modified &&
                         now.changed == seen.changed && named->identity == seen.identity;
  if (!unchanged || !SetDisposition(handle, true)) return false;
  // The entry goes when the last handle closes, which is ours.
  return opened.Close();
}

std::optional<VolumeSpace> Folder::Space() const {
  auto path = FinalPathOf(Handle(handle_));
  if (!path) return std::nullopt;
  auto wide = Win32Path(*path + "\\");
  if (!wide) return std::nullopt;
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  if (!::GetDiskFreeSpaceExW(wide->c_str(), &available, &total, nullptr)) return std::nullopt;
  return VolumeSpace{available.QuadPart, total.QuadPart};
}

Expected<File> Folder::CreateNewFile(const std::string& name) const {
  if (!IsEntryName(name)) return Error(ERROR_INVALID_NAME);
  Win32Handle handle;
  // FILE_CREATE fails when anything of that name exists, a link included.
  if (const DWORD error = OpenRelative(Handle(handle_), name, FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ, FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL,
                                       /*follow=*/false, handle)) {
    return Error(error);
  }
  return File(AsNative(handle.Release()));
}

bool Folder::Sync() const {
  // Flushing a folder needs a handle with write access; the held one has none, so a second
  // handle of the very same folder is opened through it (an empty relative name).
  Win32Handle handle;
  if (OpenRelative(Handle(handle_), "", FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   FILE_OPEN, FILE_DIRECTORY_FILE, 0, /*follow=*/false, handle) != 0) {
    return false;
  }
  return ::FlushFileBuffers(handle.Get()) != 0;
}

}  // namespace platform
