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
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/temporary_name.h"
#include "platform/win32_handle.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
NativeHandle AsNative(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

SystemError Error(DWORD code) { return SystemError{static_cast<int>(code)}; }

// A name that stays inside its folder: one component, not "." or "..", no stream (":"), no NUL.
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

// A SID in its text form ("S-1-5-..."); empty when it has none.
std::string SidText(PSID sid) {
  std::string text;
  LPWSTR wide = nullptr;
  if (sid != nullptr && ::ConvertSidToStringSidW(sid, &wide)) {
    text = Utf8FromWide(wide).value_or(std::string());
    ::LocalFree(wide);
  }
  return text;
}

// The owner SID of the file behind `handle` as a string, empty where the file system keeps none
// (FAT) or the handle may not read it.
std::string OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  std::string text = SidText(owner);
  ::LocalFree(descriptor);
  return text;
}

// The user this process runs as, as a SID text; empty when the token cannot be read.
std::string ProcessUserSid() {
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
  const Win32Handle token(opened);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);  // aligned for TOKEN_USER
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

// Windows has no permission bits; the read-only attribute is what stands for "no write bit".
FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  status.identity = IdentityFrom(info);
  status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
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

// Opens `name` relative to the open folder `folder`, as openat does. The entry's own reparse
// point is opened, not followed, unless `follow` is set. 0 or the Win32 error.
DWORD OpenRelative(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                   ULONG options, ULONG attributes, bool follow, Win32Handle& opened) {
  opened.Reset();
  auto wide = WideFromUtf8(name);
  if (!wide) return ERROR_NO_UNICODE_TRANSLATION;
  UNICODE_STRING unicode_name;
  unicode_name.Buffer = wide->data();
  unicode_name.Length = static_cast<USHORT>(wide->size() * sizeof(wchar_t));
  unicode_name.MaximumLength = unicode_name.Length;
  if (wide->size() * sizeof(wchar_t) > 0xFFFE) return ERROR_FILENAME_EXCED_RANGE;
  OBJECT_ATTRIBUTES object{};
  // Case-insensitive, as every Win32 path lookup is.
  InitializeObjectAttributes(&object, &unicode_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  constexpr ULONG kOpenForBackupIntent = 0x00004000;  // FILE_OPEN_FOR_BACKUP_INTENT
  options |= FILE_SYNCHRONOUS_IO_NONALERT | kOpenForBackupIntent;
  if (!follow) options |= FILE_OPEN_REPARSE_POINT;
  const NTSTATUS status = ::NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share,
                                         disposition, options, nullptr, 0);
  if (status < 0) {
    const DWORD error = ::RtlNtStatusToDosError(status);
    ::SetLastError(error);
    return error;
  }
  opened.Reset(handle);
  return 0;
}

// Looks at `name` itself (FILE_READ_ATTRIBUTES conflicts with no share mode, so this works on
// files others hold exclusively).
Win32Handle OpenForLooking(HANDLE folder, const std::string& name) {
  Win32Handle handle;
  // READ_CONTROL (for the owner) meets no share mode either.
  OpenRelative(folder, name, FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
               FILE_OPEN, 0, 0, /*follow=*/false, handle);
  return handle;
}

bool SetDisposition(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = attributes;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Gives the open file `file` the name `name` in the folder `folder` (the handle must carry DELETE).
// NtSetInformationFile is called directly: the name is relative to RootDirectory there, whereas
// Wine's SetFileInformationByHandle turns it into a path from the working folder first.
bool RenameRelative(HANDLE file, HANDLE folder, const std::string& name, bool replace_existing) {
  auto wide = WideFromUtf8(name);
  if (!wide) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  const std::size_t bytes = sizeof(FILE_RENAME_INFORMATION) + wide->size() * sizeof(wchar_t);
  std::vector<std::uint64_t> storage(bytes / sizeof(std::uint64_t) + 1);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(storage.data());
  info->ReplaceIfExists = replace_existing ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(wide->size() * sizeof(wchar_t));
  std::copy(wide->begin(), wide->end(), info->FileName);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(file, &io, info, static_cast<ULONG>(bytes), FileRenameInformation);
  if (status < 0) {
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
  }
  return true;
}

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

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
char PathSeparator() { return '\\'; }
std::string WithSystemSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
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

Folder::~Folder() {
  if (handle_ != kNoHandle) ::CloseHandle(Handle(handle_));
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), identity_(other.identity_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(identity_, other.identity_);
  return *this;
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

ReplacementFile::ReplacementFile(const Folder& folder, std::string name, std::string temporary, File file)
    : folder_(&folder), name_(std::move(name)), temporary_(std::move(temporary)), file_(std::move(file)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      pending_(std::exchange(other.pending_, false)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

Expected<ReplacementFile> ReplacementFile::Create(const Folder& folder, const std::string& name,
                                                  const FileStatus* /*model*/) {
  if (!IsEntryName(name)) return Error(ERROR_INVALID_NAME);
  // Windows cannot create a file without a name, so the content is written under a hidden
  // temporary name (share mode 0, DELETE for the rename onto the output name). The output gets
  // FILE_ATTRIBUTE_NORMAL whatever the model's attributes were.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryNameFor(name);
    Win32Handle handle;
    const DWORD error = OpenRelative(Handle(folder.Native()), temporary,
                                     FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES |
                                         FILE_WRITE_ATTRIBUTES | DELETE,
                                     0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_HIDDEN,
                                     /*follow=*/false, handle);
    if (error == 0) return ReplacementFile(folder, name, std::move(temporary), File(AsNative(handle.Release())));
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Error(error);
  }
  return Error(ERROR_FILE_EXISTS);
}

bool ReplacementFile::PlaceUnderTemporaryName() { return !temporary_.empty(); }

Expected<bool> ReplacementFile::Commit(bool durable, bool replace_existing) {
  if (!pending_) return Error(ERROR_INVALID_FUNCTION);
  const HANDLE handle = Handle(file_.Native());
  if (durable && !file_.Sync()) return LastSystemError();
  if (!SetAttributes(handle, FILE_ATTRIBUTE_NORMAL)) return LastSystemError();
  // The rename through the held handle, relative to the held folder: atomic, and it replaces
  // neither a folder nor a read-only file nor a file held open elsewhere.
  if (!RenameRelative(handle, Handle(folder_->Native()), name_, replace_existing)) {
    const SystemError error = LastSystemError();
    SetAttributes(handle, FILE_ATTRIBUTE_HIDDEN);
    return error;
  }
  pending_ = false;
  temporary_.clear();
  if (!file_.Close()) return LastSystemError();
  if (durable && !folder_->Sync()) return LastSystemError();
  return true;
}

void ReplacementFile::Discard() {
  if (!pending_) return;
  pending_ = false;
  if (file_.IsOpen()) SetDisposition(Handle(file_.Native()), true);
  file_.Close();
}

struct DirectorySearch::State {
  static constexpr std::size_t kBufferWords = 8192;  // 64 KiB, 8-byte aligned for the records
  HANDLE folder = INVALID_HANDLE_VALUE;
  std::unique_ptr<std::uint64_t[]> buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kBufferWords);
  bool started = false;
  bool filled = false;
  std::size_t position = 0;
  std::string name;
};

DirectorySearch::DirectorySearch(std::unique_ptr<State> state) : state_(std::move(state)) {}

Expected<DirectorySearch> DirectorySearch::Open(const Folder& folder) {
  auto state = std::make_unique<State>();
  state->folder = Handle(folder.Native());
  return DirectorySearch(std::move(state));
}

DirectorySearch::DirectorySearch(DirectorySearch&& other) noexcept
    : state_(std::move(other.state_)), failure_(other.failure_) {}

DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Next(Entry& entry) {
  State& state = *state_;
  for (;;) {
    if (!state.filled) {
      // Read through the folder's own handle: the listing is of the folder that is held.
      const auto info_class = state.started ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
      state.started = true;
      if (!::GetFileInformationByHandleEx(state.folder, info_class, state.buffer.get(),
                                          static_cast<DWORD>(State::kBufferWords * sizeof(std::uint64_t)))) {
        if (::GetLastError() != ERROR_NO_MORE_FILES) failure_ = LastSystemError();
        return false;
      }
      state.filled = true;
      state.position = 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(state.buffer.get());
    const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + state.position);
    if (found->NextEntryOffset == 0) {
      state.filled = false;
    } else {
      state.position += found->NextEntryOffset;
    }
    const std::wstring_view wide(found->FileName, found->FileNameLength / sizeof(wchar_t));
    if (wide == L"." || wide == L"..") continue;
    // For a reparse point, EaSize holds its tag.
    entry.kind = KindFrom(found->FileAttributes, found->EaSize);
    if (auto utf8 = Utf8FromWide(wide)) {
      state.name = std::move(*utf8);
    } else {
      // A name that is no valid UTF-16 (a lone surrogate) has no UTF-8 form that would find it
      // again; it is shown with U+FFFD and reported as something the walk leaves alone.
      state.name = Utf8FromWideLossy(wide);
      entry.kind = EntryKind::Other;
    }
    entry.name = state.name;
    return true;
  }
}

std::optional<File> OpenExclusiveForReading(const Path& path, FileStatus* status) {
  std::string name;
  auto folder = Folder::OpenParentOf(path, name);
  if (!folder) return std::nullopt;
  FileStatus found;
  auto file = folder->OpenForReading(name, /*follow_link=*/true, found);
  if (file && status != nullptr) *status = found;
  return file;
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

namespace {

// Whose links a path the user gave is followed through: the user's own, and the administrator's
// (the Administrators group, which owns what any administrator makes, and SYSTEM), as on POSIX
// the user's own and root's. A link whose owner cannot be read is not followed.
bool MayFollowLinkOf(const std::string& owner) {
  static const std::string user = ProcessUserSid();
  constexpr const char* kAdministrators = "S-1-5-32-544";
  constexpr const char* kSystem = "S-1-5-18";
  return !owner.empty() && (owner == user || owner == kAdministrators || owner == kSystem);
}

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
      if (!MayFollowLinkOf(OwnerOf(itself.Get()))) return ShownPath(prefix);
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

// Windows has no small per-process handle limit to raise (a process may hold millions).
void RaiseOpenFileLimit() {}

std::size_t FolderHandleBudget() { return std::size_t{1} << 16; }

bool IsOutOfHandles(const SystemError& error) {
  return error.code == ERROR_TOO_MANY_OPEN_FILES || error.code == ERROR_NO_SYSTEM_RESOURCES;
}

bool IsNameTaken(const SystemError& error) {
  return error.code == ERROR_ALREADY_EXISTS || error.code == ERROR_FILE_EXISTS;
}

}  // namespace platform
