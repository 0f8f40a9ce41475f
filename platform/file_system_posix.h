// What the POSIX files of the file-system layer share: the descriptor behind a handle, what one
// look at a file (struct stat) tells, and which names stay inside their folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/file_system.h"

namespace platform {

// The descriptor a handle of this layer holds.
inline int Fd(NativeHandle handle) { return static_cast<int>(handle); }

// The device and inode the look tells.
FileIdentity IdentityFrom(const struct stat& st);
// A time the look tells, in nanoseconds since the epoch.
std::int64_t Nanoseconds(const struct timespec& time);
// The status the look tells: identity, size, mode, owner and group by number, times.
FileStatus StatusFrom(const struct stat& st);
// File, folder or link by the mode; every other type is Other.
EntryKind KindFromMode(mode_t mode);
// A name that stays inside its folder: one component, not "." or "..".
bool IsEntryName(const std::string& name);
// What the link `name` of the folder `folder` holds; `st` is its own look (for the length).
Expected<std::string> ReadLinkAt(int folder, const std::string& name, const struct stat& st);

}  // namespace platform
