// POSIX (Linux) folders: an open descriptor, every entry reached relative to it.
//
// Exclusive access: Linux has no share modes. After opening, a write lease is probed and
// released at once; the kernel grants it only when no other open of the file exists. SIGIO,
// with which the kernel would break a lease that is held, is ignored so a lease can never end
// the process. Where leases are not available (some network and FUSE file systems, or a file
// owned by another user without CAP_LEASE) the probe cannot tell, and the file is treated as not
// held elsewhere.
//
// Every step inside a folder goes through its descriptor (openat, fstatat, renameat, ...), so no
// step resolves a path through a folder that may have been swapped since it was opened.
#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <set>

namespace platform {
namespace {

void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGIO, SIG_IGN); });
}

enum class Lease { Taken, InUse, Unavailable };

// The volumes (device numbers) whose file system grants no lease at all (EINVAL for a regular
// file: some network and FUSE file systems, or leases switched off): the probe is not asked there
// again, which spares a call per file. Any other refusal (EACCES: another user's file) is the
// file's own.
std::atomic<bool> g_any_leaseless{false};
std::mutex g_leaseless_mutex;
std::set<dev_t> g_leaseless;

bool LeaselessVolume(dev_t device) {
  if (!g_any_leaseless.load(std::memory_order_acquire)) return false;
  const std::lock_guard lock(g_leaseless_mutex);
  return g_leaseless.contains(device);
}

void NoteLeaseless(dev_t device) {
  const std::lock_guard lock(g_leaseless_mutex);
  g_leaseless.insert(device);
  g_any_leaseless.store(true, std::memory_order_release);
}

// A write lease is granted only while no other open of the file `fd` exists. `device`: the
// volume of `fd` when it is known to be a regular file (for any other kind EINVAL says nothing of
// the volume).
Lease TakeWriteLease(int fd, std::optional<dev_t> device) {
  if (device && LeaselessVolume(*device)) return Lease::Unavailable;
  IgnoreLeaseBreakSignal();
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return Lease::Taken;
  if (errno == EAGAIN || errno == EBUSY) return Lease::InUse;
  if (errno == EINVAL && device) NoteLeaseless(*device);
  return Lease::Unavailable;
}

void ReleaseLease(int fd) { ::fcntl(fd, F_SETLEASE, F_UNLCK); }

// True when the kernel reports another open of the file behind `fd` (`device` as above).
bool LeaseProbeSaysInUse(int fd, std::optional<dev_t> device) {
  const Lease lease = TakeWriteLease(fd, device);
  if (lease == Lease::Taken) ReleaseLease(fd);
  return lease == Lease::InUse;
}

// The same file, as it was when first looked at: nothing written, nothing renamed onto it.
bool SameAsSeen(const struct stat& now, const FileStatus& seen) {
  return IdentityFrom(now) == seen.identity && static_cast<std::uint64_t>(now.st_size) == seen.size &&
         Nanoseconds(now.st_mtim) == seen.modified && Nanoseconds(now.st_ctim) == seen.changed;
}

// The identity of the folder just opened as `fd`; on failure `fd` is closed.
Expected<FileIdentity> IdentityOfOpenedFolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) return IdentityFrom(st);
  const SystemError error = LastSystemError();
  ::close(fd);
  return error;
}

}  // namespace

Folder::~Folder() {
  if (handle_ != kNoHandle) ::close(Fd(handle_));
}

Expected<Folder> Folder::Open(const Path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastSystemError();
  const auto identity = IdentityOfOpenedFolder(fd);
  if (!identity) return identity.Error();
  return Folder(fd, *identity);
}

Expected<Folder> Folder::OpenParentOf(const Path& path, std::string& name) {
  const auto slash = path.find_last_of('/');
  if (slash == Path::npos) {
    name = path;
    return Open(".");
  }
  name = path.substr(slash + 1);
  return Open(slash == 0 ? "/" : path.substr(0, slash));
}

Expected<Folder> Folder::OpenChild(const std::string& name) const {
  if (!IsEntryName(name)) return SystemError{EINVAL};
  const int fd = ::openat(Fd(handle_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastSystemError();
  const auto identity = IdentityOfOpenedFolder(fd);
  if (!identity) return identity.Error();
  return Folder(fd, *identity);
}

EntryKind Folder::KindOf(const std::string& name) const {
  struct stat st {};
  if (!IsEntryName(name) || ::fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::Missing;
  }
  return KindFromMode(st.st_mode);
}

std::optional<FileStatus> Folder::StatusOf(const std::string& name) const {
  struct stat st {};
  if (!IsEntryName(name) || ::fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return StatusFrom(st);
}

std::optional<std::string> Folder::ForeignLinkTarget(const std::string& name) const {
  struct stat st {};
  if (!IsEntryName(name) || ::fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(st.st_mode) || !IsOwnedByAnotherUser(StatusFrom(st))) {
    return std::nullopt;
  }
  auto target = ReadLinkAt(Fd(handle_), name, st);
  return target ? std::move(*target) : std::string("?");
}

std::optional<File> Folder::OpenForReading(const std::string& name, bool follow_link, FileStatus& status) const {
  if (!IsEntryName(name)) return std::nullopt;
  // O_NONBLOCK: a FIFO or device must never stall the caller; such files are refused below.
  // Reads of regular files ignore the flag, so it stays set.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (!follow_link) flags |= O_NOFOLLOW;
  File file(::openat(Fd(handle_), name.c_str(), flags));
  if (!file.IsOpen()) return std::nullopt;
  struct stat st {};
  if (::fstat(Fd(file.Native()), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (LeaseProbeSaysInUse(Fd(file.Native()), st.st_dev)) return std::nullopt;
  status = StatusFrom(st);
  return file;
}

bool Folder::IsHeldOpenElsewhere(const std::string& name) const {
  if (!IsEntryName(name)) return false;
  File file(::openat(Fd(handle_), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file.IsOpen()) return false;
  return LeaseProbeSaysInUse(Fd(file.Native()), std::nullopt);
}

bool Folder::MayWrite(const std::string& name) const {
  return IsEntryName(name) && ::faccessat(Fd(handle_), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::DeleteIfUnchanged(const std::string& name, File& opened, const FileStatus& seen) const {
  if (!IsEntryName(name)) return false;
  const int fd = Fd(opened.Native());
  // While the lease is held, any other open of the file waits for us to let go, so nobody can
  // start to change the file between the checks and the removal.
  const Lease lease = TakeWriteLease(fd, static_cast<dev_t>(seen.identity.device));
  if (lease == Lease::InUse) return false;
  // The held file is the one `seen` describes, so a name that shows that identity names the held
  // file itself, and one look at it tells both that the name still leads to it and that it is
  // unchanged.
  struct stat named {};
  const bool unchanged = ::fstatat(Fd(handle_), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(named.st_mode) && SameAsSeen(named, seen) && (named.st_mode & 0222) != 0;
  const bool deleted = unchanged && ::unlinkat(Fd(handle_), name.c_str(), 0) == 0;
  if (lease == Lease::Taken) ReleaseLease(fd);
  return deleted;
}

std::optional<VolumeSpace> Folder::Space() const {
  struct statvfs vfs {};
  if (::fstatvfs(Fd(handle_), &vfs) != 0 || vfs.f_frsize == 0) return std::nullopt;
  // f_bavail leaves out the blocks kept for root: a run as root must not eat into them either.
  return VolumeSpace{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                     static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize};
}

Expected<File> Folder::CreateNewFile(const std::string& name) const {
  if (!IsEntryName(name)) return SystemError{EINVAL};
  File file(::openat(Fd(handle_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.IsOpen()) return LastSystemError();
  return file;
}

bool Folder::Sync() const { return ::fsync(Fd(handle_)) == 0; }

}  // namespace platform
