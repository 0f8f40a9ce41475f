// POSIX (Linux) implementation of the file-system layer.
//
// Exclusive access: Linux has no share modes. After opening, a write lease is probed and
// released at once; the kernel grants it only when no other open of the file exists. SIGIO,
// with which the kernel would break a lease that is held, is ignored so the brief probe can
// never end the process. Where leases are not available (some network and FUSE file systems,
// or a file owned by another user without CAP_LEASE) the probe cannot tell, and the file is
// treated as not held elsewhere.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {
namespace {

void IgnoreLeaseBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGIO, SIG_IGN); });
}

// True when the kernel reports another open of the file behind `fd`.
bool LeaseProbeSaysInUse(int fd) {
  IgnoreLeaseBreakSignal();
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN || errno == EBUSY;
}

FileStatus StatusFrom(const struct stat& st) {
  return FileStatus{{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                    static_cast<std::uint64_t>(st.st_size), static_cast<unsigned>(st.st_mode & 0777),
                    static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid)};
}

EntryKind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

Path FolderOf(const Path& path) {
  const auto slash = path.find_last_of('/');
  if (slash == Path::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

Path NameOf(const Path& path) {
  const auto slash = path.find_last_of('/');
  return slash == Path::npos ? path : path.substr(slash + 1);
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::int64_t File::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool File::WriteAll(const void* buffer, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}


std::optional<FileStatus> File::Status() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

bool File::Sync() { return ::fsync(fd_) == 0; }

bool File::Close() {
  if (fd_ < 0) return true;
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0 || errno == EINTR;
}

std::optional<File> OpenExclusiveForReading(const Path& path, bool follow_links, FileStatus* status) {
  // O_NONBLOCK: a FIFO or device must never stall the caller; such files are refused below.
  // Reads of regular files ignore the flag, so it stays set.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (!follow_links) flags |= O_NOFOLLOW;
  File file(::open(path.c_str(), flags));
  if (!file.IsOpen()) return std::nullopt;
  struct stat st {};
  if (::fstat(file.Native(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (LeaseProbeSaysInUse(file.Native())) return std::nullopt;
  if (status != nullptr) *status = StatusFrom(st);
  return file;
}

bool IsHeldOpenElsewhere(const Path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file.IsOpen()) return false;
  return LeaseProbeSaysInUse(file.Native());
}

bool FileExists(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

EntryKind KindOfEntry(const Path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
  return KindFromMode(st.st_mode);
}

std::optional<FileIdentity> IdentityOf(const Path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsReadOnlyFile(const Path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool DeleteFile(const Path& path) { return ::unlink(path.c_str()) == 0; }

bool SyncFolder(const Path& folder) {
  File dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.IsOpen() && dir.Sync();
}

ReplacementFile::ReplacementFile(Path target, Path temporary, File file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      pending_(std::exchange(other.pending_, false)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

std::optional<ReplacementFile> ReplacementFile::Create(const Path& target, const FileStatus* model) {
  // A hidden name that carries no extension of the encrypted files, short enough for any name.
  constexpr std::size_t kMaxStem = 120;
  const Path folder = FolderOf(target);
  Path stem = NameOf(target).substr(0, kMaxStem);
  Path name = folder + "/." + stem + ".XXXXXX.part";
  constexpr int kSuffixLength = 5;  // ".part"
  const int fd = ::mkostemps(name.data(), kSuffixLength, O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  File file(fd);

  static const uid_t our_user = ::geteuid();
  static const gid_t our_group = ::getegid();
  if (model != nullptr && our_user == 0 && (model->owner != our_user || model->group != our_group) &&
      ::fchown(fd, model->owner, model->group) != 0) {
    // Root stays the owner: the mode set below still limits who may read the output.
  }
  const mode_t mode = model != nullptr ? static_cast<mode_t>(model->permissions) : DefaultNewFileMode();
  if (::fchmod(fd, mode) != 0) {
    ::unlink(name.c_str());
    return std::nullopt;
  }
  return ReplacementFile(target, std::move(name), std::move(file));
}

bool ReplacementFile::Commit(bool durable) {
  if (!pending_) return false;
  if (durable && !file_.Sync()) return false;
  if (!file_.Close()) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  pending_ = false;
  if (durable && !SyncFolder(FolderOf(target_))) return false;
  return true;
}

void ReplacementFile::Discard() {
  if (!pending_) return;
  pending_ = false;
  file_.Close();
  ::unlink(temporary_.c_str());
}

std::optional<DirectorySearch> DirectorySearch::Open(const Path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  return DirectorySearch(dir);
}

DirectorySearch::DirectorySearch(DirectorySearch&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DirectorySearch::~DirectorySearch() {
  if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
}

bool DirectorySearch::Next(Entry& entry) {
  DIR* dir = static_cast<DIR*>(handle_);
  errno = 0;
  const dirent* found = ::readdir(dir);
  if (found == nullptr) return false;
  entry.name = found->d_name;
  switch (found->d_type) {
    case DT_REG: entry.kind = EntryKind::File; break;
    case DT_DIR: entry.kind = EntryKind::Directory; break;
    case DT_LNK: entry.kind = EntryKind::Link; break;
    case DT_UNKNOWN: {
      struct stat st {};
      entry.kind = ::fstatat(::dirfd(dir), found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                       ? KindFromMode(st.st_mode)
                       : EntryKind::Other;
      break;
    }
    default: entry.kind = EntryKind::Other; break;
  }
  return true;
}

bool DirectorySearch::IsPseudoFileSystem() const {
  struct statfs fs {};
  if (::fstatfs(::dirfd(static_cast<DIR*>(handle_)), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:      // proc
    case 0x62656572UL:  // sysfs
    case 0x1cd1UL:      // devpts
    case 0x27e0ebUL:    // cgroup
    case 0x63677270UL:  // cgroup2
    case 0x64626720UL:  // debugfs
    case 0x74726163UL:  // tracefs
    case 0x73636673UL:  // securityfs
    case 0x6165676cUL:  // pstore
    case 0xcafe4a11UL:  // bpf
    case 0x62656570UL:  // configfs
    case 0x65735543UL:  // fusectl
    case 0x19800202UL:  // mqueue
    case 0x42494e4dUL:  // binfmt_misc
    case 0x958458f6UL:  // hugetlbfs
    case 0x67596969UL:  // rpc_pipefs
    case 0x6e736673UL:  // nsfs
      return true;
    default:
      return false;
  }
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace platform
