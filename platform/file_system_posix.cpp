// POSIX (Linux) implementation of the file-system layer.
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
#include "platform/disk.h"
#include "platform/file_system.h"
#include "platform/temporary_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

namespace platform {
namespace {

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGIO, SIG_IGN); });
}

enum class Lease { Taken, InUse, Unavailable };

// A write lease is granted only while no other open of the file exists.
Lease TakeWriteLease(int fd) {
  IgnoreLeaseBreakSignal();
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return Lease::Taken;
  return errno == EAGAIN || errno == EBUSY ? Lease::InUse : Lease::Unavailable;
}

void ReleaseLease(int fd) { ::fcntl(fd, F_SETLEASE, F_UNLCK); }

// True when the kernel reports another open of the file behind `fd`.
bool LeaseProbeSaysInUse(int fd) {
  const Lease lease = TakeWriteLease(fd);
  if (lease == Lease::Taken) ReleaseLease(fd);
  return lease == Lease::InUse;
}

FileIdentity IdentityFrom(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.identity = IdentityFrom(st);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.permissions = static_cast<unsigned>(st.st_mode & 0777);
  status.owner_id = static_cast<unsigned>(st.st_uid);
  status.group_id = static_cast<unsigned>(st.st_gid);
  status.owner = std::to_string(st.st_uid);
  status.modified = Nanoseconds(st.st_mtim);
  status.changed = Nanoseconds(st.st_ctim);
  status.in_one_stored_block = st.st_size > 0 && st.st_blksize > 0 && st.st_size <= st.st_blksize &&
                               st.st_blocks * 512 >= st.st_size;
  return status;
}

// The same file, as it was when first looked at: nothing written, nothing renamed onto it.
bool SameAsSeen(const struct stat& now, const FileStatus& seen) {
  return IdentityFrom(now) == seen.identity && static_cast<std::uint64_t>(now.st_size) == seen.size &&
         Nanoseconds(now.st_mtim) == seen.modified && Nanoseconds(now.st_ctim) == seen.changed;
}

EntryKind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// A name that stays inside its folder: one component, not "." or "..".
bool IsEntryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// What open(2) would give a new file: 0666 less the process's umask, read once.
mode_t DefaultNewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Whether linkat may name a descriptor directly (AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH); found
// out by the first attempt, so every later file costs one call.
std::atomic<bool> g_direct_link_refused{false};

// Gives the unnamed file behind `fd` the name `name` in `dir`; fails with EEXIST when it is taken.
bool LinkUnnamedFile(int fd, int dir, const std::string& name) {
  if (!g_direct_link_refused.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    // ENOENT is the kernel's answer to a process without the capability.
    if (errno != ENOENT) return false;
    g_direct_link_refused.store(true, std::memory_order_relaxed);
  }
  // Through /proc: the file's own link there, which the process may follow without the capability.
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc_path.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/'; }
char PathSeparator() { return '/'; }
std::string WithSystemSeparators(std::string path) { return path; }

std::int64_t File::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

std::int64_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    const ssize_t got = ::pread(Fd(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool File::WriteAll(const void* buffer, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t put = ::write(Fd(handle_), bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;  // a write that took nothing has set no reason of its own
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<FileStatus> File::Status() const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

bool File::HasHoles(const FileStatus& seen) {
  if (seen.size == 0 || seen.in_one_stored_block) return false;
  // SEEK_HOLE finds the first hole; the end of the file counts as one, and file systems without
  // hole tracking report only that.
  const off_t hole = ::lseek(Fd(handle_), 0, SEEK_HOLE);
  ::lseek(Fd(handle_), 0, SEEK_SET);
  return hole >= 0 && static_cast<std::uint64_t>(hole) < seen.size;
}

bool File::Sync() { return ::fsync(Fd(handle_)) == 0; }

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  const int fd = Fd(std::exchange(handle_, kNoHandle));
  return ::close(fd) == 0 || errno == EINTR;
}

namespace {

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
  if (LeaseProbeSaysInUse(Fd(file.Native()))) return std::nullopt;
  status = StatusFrom(st);
  return file;
}

bool Folder::IsHeldOpenElsewhere(const std::string& name) const {
  if (!IsEntryName(name)) return false;
  File file(::openat(Fd(handle_), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file.IsOpen()) return false;
  return LeaseProbeSaysInUse(Fd(file.Native()));
}

bool Folder::MayWrite(const std::string& name) const {
  return IsEntryName(name) && ::faccessat(Fd(handle_), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::DeleteIfUnchanged(const std::string& name, File& opened, const FileStatus& seen) const {
  if (!IsEntryName(name)) return false;
  const int fd = Fd(opened.Native());
  // While the lease is held, any other open of the file waits for us to let go, so nobody can
  // start to change the file between the checks and the removal.
  const Lease lease = TakeWriteLease(fd);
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

Expected<ReplacementFile> ReplacementFile::Create(const Folder& folder, const std::string& name,
                                                  const FileStatus* model, Disk& disk) {
  if (!IsEntryName(name)) return SystemError{EINVAL};
  const int dir = Fd(folder.Native());
  const mode_t mode = model != nullptr ? static_cast<mode_t>(model->permissions) : DefaultNewFileMode();
  // The mode is given at creation where the umask leaves all of it (then no fchmod follows); the
  // unnamed file cannot be opened by anyone else before it has its name anyway.
  const bool mode_at_creation = (mode & ~DefaultNewFileMode() & 0666) == 0 && (mode & 0111) == 0;
  // An unnamed file first: a crash while it is written leaves nothing in the folder.
  std::string temporary;
  int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode_at_creation ? mode : 0600);
  bool mode_set = fd >= 0 && mode_at_creation;
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return LastSystemError();
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary = TemporaryNameFor(name);
      fd = ::openat(dir, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) return LastSystemError();
    }
    if (fd < 0) return SystemError{EEXIST};
  }
  File file(fd);
  ReplacementFile replacement(folder, name, std::move(temporary), std::move(file), disk);

  static const uid_t our_user = ::geteuid();
  static const gid_t our_group = ::getegid();
  if (model != nullptr && our_user == 0 && (model->owner_id != our_user || model->group_id != our_group) &&
      ::fchown(fd, model->owner_id, model->group_id) != 0) {
    // Root stays the owner: the mode set below still limits who may read the output.
  }
  if (!mode_set && ::fchmod(fd, mode) != 0) return LastSystemError();
  return replacement;
}

bool ReplacementFile::PlaceUnderTemporaryName() {
  const int dir = Fd(folder_->Native());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = TemporaryNameFor(name_);
    if (LinkUnnamedFile(Fd(file_.Native()), dir, candidate)) {
      temporary_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

Expected<bool> ReplacementFile::Commit(bool durable, bool replace_existing) {
  if (!pending_) return SystemError{EINVAL};
  const int dir = Fd(folder_->Native());
  if (durable && !disk_->Sync(file_)) return LastSystemError();
  if (temporary_.empty()) {
    // Linking the unnamed file under the name succeeds only while the name is free; an existing
    // file is replaced by a rename from a temporary name instead, which is atomic.
    if (disk_->Link(*folder_, file_, temporary_, name_)) {
      pending_ = false;
      if (!disk_->Close(file_)) {
        const SystemError error = LastSystemError();
        ::unlinkat(dir, name_.c_str(), 0);
        return error;
      }
      if (durable && !disk_->SyncFolder(*folder_)) return LastSystemError();
      return true;
    }
    if (errno != EEXIST || !replace_existing || !PlaceUnderTemporaryName()) return LastSystemError();
  }
  if (!disk_->Close(file_)) return LastSystemError();
  if (replace_existing) {
    if (!disk_->Rename(*folder_, file_, temporary_, name_)) return LastSystemError();
  } else {
    if (!disk_->Link(*folder_, file_, temporary_, name_)) return LastSystemError();
    ::unlinkat(dir, temporary_.c_str(), 0);
    temporary_.clear();
  }
  pending_ = false;
  if (durable && !disk_->SyncFolder(*folder_)) return LastSystemError();
  return true;
}

bool Disk::Link(const Folder& folder, File& content, const std::string& temporary, const std::string& name) {
  const int dir = Fd(folder.Native());
  if (temporary.empty()) return LinkUnnamedFile(Fd(content.Native()), dir, name);
  // A hard link takes the name only while it is free (renameat2's RENAME_NOREPLACE is not
  // available on every file system); the caller removes the temporary name afterwards.
  return ::linkat(dir, temporary.c_str(), dir, name.c_str(), 0) == 0;
}

bool Disk::Rename(const Folder& folder, File& /*content*/, const std::string& temporary, const std::string& name) {
  const int dir = Fd(folder.Native());
  if (temporary.empty()) {
    errno = EINVAL;  // an unnamed file is given a name by Link only
    return false;
  }
  return ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0;
}

void ReplacementFile::Discard() {
  if (!pending_) return;
  pending_ = false;
  file_.Close();
  if (!temporary_.empty()) ::unlinkat(Fd(folder_->Native()), temporary_.c_str(), 0);
}

// Entries come straight from getdents64 on the folder's own descriptor: no second descriptor and
// no stream per folder, which a walk of a whole disk would pay for at every folder.
struct DirectorySearch::State {
  static constexpr std::size_t kBufferWords = 4096;  // 32 KiB, 8-byte aligned for dirent64
  int folder = -1;
  std::unique_ptr<std::uint64_t[]> buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kBufferWords);
  std::size_t filled = 0;
  std::size_t position = 0;
};

void DirectorySearch::DeleteState::operator()(State* state) const { delete state; }

Expected<DirectorySearch> DirectorySearch::Open(const Folder& folder) {
  StatePointer state(new State);
  state->folder = Fd(folder.Native());
  return DirectorySearch(std::move(state));
}

bool DirectorySearch::Next(Entry& entry) {
  State& state = *state_;
  if (state.position >= state.filled) {
    ssize_t got = 0;
    do {
      got = ::getdents64(state.folder, state.buffer.get(), State::kBufferWords * sizeof(std::uint64_t));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      if (got < 0) failure_ = LastSystemError();
      state.filled = state.position = 0;
      return false;
    }
    state.filled = static_cast<std::size_t>(got);
    state.position = 0;
  }
  const auto* bytes = reinterpret_cast<const char*>(state.buffer.get());
  const auto* found = reinterpret_cast<const struct dirent64*>(bytes + state.position);
  state.position += found->d_reclen;
  entry.name = found->d_name;
  switch (found->d_type) {
    case DT_REG: entry.kind = EntryKind::File; break;
    case DT_DIR: entry.kind = EntryKind::Directory; break;
    case DT_LNK: entry.kind = EntryKind::Link; break;
    case DT_UNKNOWN: {
      struct stat st {};
      entry.kind = ::fstatat(state.folder, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindFromMode(st.st_mode)
                                                                                         : EntryKind::Other;
      break;
    }
    default: entry.kind = EntryKind::Other; break;
  }
  return true;
}

bool FileExists(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileIdentity> IdentityOf(const Path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

namespace {

// The descriptor that "/dev/stdout", "/dev/stderr", "/dev/fd/N" or "/proc/self/fd/N" names, or -1.
int OwnDescriptorNamed(const Path& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = path.substr(prefix.size());
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  }
  return -1;
}

// Where the links of the kernel's protected_symlinks may lead in a sticky folder, here in every
// folder: a link of this user's own or root's.
bool MayFollowLinkOf(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path, start, end - start);
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder.empty() ? name : folder + "/" + name;
}

}  // namespace

// Followed one component at a time through open folders: each link's owner is looked at where it
// is read, and the folder found last is the one the file is written in.
Expected<WriteTarget> ResolveWriteTarget(const Path& path) {
  WriteTarget target;
  target.path = path;
  if (path.empty()) return SystemError{ENOENT};
  if (const int descriptor = OwnDescriptorNamed(path); descriptor >= 0) {
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return LastSystemError();
    target.kind = EntryKind::Other;
    target.descriptor = descriptor;
    target.status = StatusFrom(st);
    return target;
  }
  std::deque<std::string> rest = Components(path);
  const bool absolute = path.front() == '/';
  auto start = Folder::Open(absolute ? "/" : ".");
  if (!start) return start.Error();
  auto folder = std::make_shared<Folder>(std::move(*start));
  std::string shown = absolute ? "/" : "";
  // A path ending in a separator names a folder; its last component is looked at as one.
  const bool names_folder = path.back() == '/';
  constexpr int kMaxLinks = 40;
  int links = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    const bool last = rest.empty() && !names_folder;
    struct stat st {};
    const bool found = ::fstatat(Fd(folder->Native()), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return LastSystemError();
    if (!found) {
      if (!last) return SystemError{ENOENT};
      target.kind = EntryKind::Missing;
      target.path = Joined(shown, part);
      target.folder = std::move(folder);
      target.name = part;
      return target;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return SystemError{ELOOP};
      if (!MayFollowLinkOf(st.st_uid)) {
        target.foreign_link = Joined(shown, part);
        return target;
      }
      std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t length = ::readlinkat(Fd(folder->Native()), part.c_str(), link.data(), link.size());
      if (length < 0) return LastSystemError();
      link.resize(static_cast<std::size_t>(length));
      if (link.empty()) return SystemError{ENOENT};
      std::deque<std::string> inner = Components(link);
      if (link.back() == '/' && rest.empty() && !names_folder) inner.emplace_back(".");
      rest.insert(rest.begin(), inner.begin(), inner.end());
      if (link.front() == '/') {
        auto root = Folder::Open("/");
        if (!root) return root.Error();
        folder = std::make_shared<Folder>(std::move(*root));
        shown.assign(1, '/');  // not = "/": GCC 12 at -O3 warns falsely (-Wrestrict)
      }
      continue;
    }
    if (last && !S_ISDIR(st.st_mode)) {
      target.path = Joined(shown, part);
      target.status = StatusFrom(st);
      target.kind = S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
      target.block_device = S_ISBLK(st.st_mode);
      target.folder = std::move(folder);
      target.name = part;
      return target;
    }
    const int fd = ::openat(Fd(folder->Native()), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return LastSystemError();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      const SystemError error = LastSystemError();
      ::close(fd);
      return error;
    }
    folder = std::shared_ptr<Folder>(new Folder(fd, IdentityFrom(opened)));
    shown = Joined(shown, part);
    if (rest.empty()) {
      target.kind = EntryKind::Directory;
      target.path = shown;
      target.status = StatusFrom(opened);
      return target;
    }
  }
  // Only "." components: the folder itself.
  target.kind = EntryKind::Directory;
  return target;
}

Expected<File> OpenInPlaceForWriting(const WriteTarget& target) {
  File file;
  if (target.descriptor >= 0) {
    file = File(::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3));
    if (!file.IsOpen()) return LastSystemError();
    return file;
  }
  if (target.folder) {
    file = File(::openat(Fd(target.folder->Native()), target.name.c_str(),
                         O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  } else {
    file = File(::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  }
  if (!file.IsOpen()) return LastSystemError();
  struct stat st {};
  if (::fstat(Fd(file.Native()), &st) != 0) return LastSystemError();
  // What was looked at is what was opened: nothing swapped in meanwhile, never a disk.
  if (IdentityFrom(st) != target.status.identity || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
    return SystemError{EACCES};
  }
  // Non-blocking only to refuse a FIFO nobody reads; from now on writes wait as usual.
  const int flags = ::fcntl(Fd(file.Native()), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(file.Native()), F_SETFL, flags & ~O_NONBLOCK) != 0) return LastSystemError();
  return file;
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::size_t FolderHandleBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  // Some handles stay for standard streams, the log file, the file being decrypted and its output.
  constexpr rlim_t kReserve = 32;
  const rlim_t spare = limit.rlim_cur > kReserve ? limit.rlim_cur - kReserve : 0;
  return static_cast<std::size_t>(std::clamp<rlim_t>(spare / 2, 2, 1 << 16));
}

bool IsOutOfHandles(const SystemError& error) { return error.code == EMFILE || error.code == ENFILE; }

bool IsNameTaken(const SystemError& error) { return error.code == EEXIST; }

}  // namespace platform
