// What the Win32 files of the file-system layer share: the conversions between the layer's
// handles and the system's, what one look at a handle tells, the owners of files, and the steps
// taken relative to an open folder handle (the counterpart of openat and renameat).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/win32_handle.h"

namespace platform {

inline HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
inline NativeHandle AsNative(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

inline SystemError Error(DWORD code) { return SystemError{static_cast<int>(code)}; }

// A name that stays inside its folder: one component, not "." or "..", no stream (":"), no NUL.
bool IsEntryName(const std::string& name);
// Reparse points that lead elsewhere (symbolic links, junctions, mount points), and those whose
// tag is not told, are links; other kinds are the file or folder they stand for.
bool IsLinkReparse(DWORD attributes, DWORD tag);
EntryKind KindFrom(DWORD attributes, DWORD tag);
std::optional<BY_HANDLE_FILE_INFORMATION> InfoOf(HANDLE handle);
FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info);
// The status the information tells; the one with the handle adds the owner and the times.
FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& info);
FileStatus StatusFrom(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info);
std::optional<FILE_ATTRIBUTE_TAG_INFO> TagInfoOf(HANDLE handle);

// The owner SID of the file behind `handle` as a string, empty where none can be read.
std::string OwnerOf(HANDLE handle);
// The user this process runs as, as a SID text; empty when the token cannot be read.
std::string ProcessUserSid();
// Whose files and links are trusted: the user's own, and the administrator's (the Administrators
// group, which owns what any administrator makes, and SYSTEM), as on POSIX the user's own and
// root's. An owner that cannot be read (empty) is none of them.
bool IsUserOrAdministratorSid(const std::string& owner);

// Opens `name` relative to the open folder `folder`, as openat does; the entry's own reparse
// point unless `follow`. 0 or the Win32 error.
DWORD OpenRelative(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                   ULONG options, ULONG attributes, bool follow, Win32Handle& opened);
// Opens `name` itself for looking at it, whoever holds it.
Win32Handle OpenForLooking(HANDLE folder, const std::string& name);
bool SetDisposition(HANDLE handle, bool remove);
bool SetAttributes(HANDLE handle, DWORD attributes);
// Gives the open file `file` the name `name` in the folder `folder` (the handle must carry DELETE).
bool RenameRelative(HANDLE file, HANDLE folder, const std::string& name, bool replace_existing);

}  // namespace platform
