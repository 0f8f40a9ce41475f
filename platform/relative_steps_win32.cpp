// Steps relative to an open folder handle: opening an entry (NtCreateFile with
// OBJECT_ATTRIBUTES.RootDirectory, the counterpart of openat), renaming into the folder and
// marking for deletion through a handle.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {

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

}  // namespace platform
