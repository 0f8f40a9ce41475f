// POSIX (Linux) files and paths: reading and writing an open file, looks at a path, what one look
// at a file tells, and the limit on open descriptors.
#include "platform/file_system_posix.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace platform {

FileIdentity IdentityFrom(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t Nanoseconds(const struct timespec& time) {
  // The seconds are widened before the multiplication, so a 32-bit time_t cannot overflow in it: 2
  // s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.identity = IdentityFrom(st);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  status.permissions = static_cast<unsigned>(st.st_mode & 0777);
  status.owner_id = static_cast<unsigned>(st.st_uid);
  status.group_id = static_cast<unsigned>(st.st_gid);
  status.owner = std::to_string(st.st_uid);
  status.modified = Nanoseconds(st.st_mtim);
  status.changed = Nanoseconds(st.st_ctim);
  // st_blocks counts units of 512 bytes, whatever st_blksize is. A file of 3000 bytes with a block
  // size of 4096 and 8 units has 4096 bytes stored, so this is true; with 0 units it is false and
  // HasHoles goes on to look.
  status.in_one_stored_block = st.st_size > 0 && st.st_blksize > 0 && st.st_size <= st.st_blksize &&
                               st.st_blocks * 512 >= st.st_size;
  return status;
}

EntryKind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool IsEntryName(const std::string& name) {
  // Any slash is refused, as are "." and "..", so an accepted name cannot lead out of the folder
  // it is resolved against.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool IsPathSeparator(char c) { return c == '/'; }
char PathSeparator() { return '/'; }
std::string WithSystemSeparators(std::string path) { return path; }

std::int64_t File::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), buffer, size);
    if (got >= 0) return got;
    // A signal that arrives before any byte was read is no read error, so the call is repeated.
    if (errno != EINTR) return -1;
  }
}

std::int64_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // A larger offset would turn negative in the cast to off_t and make pread fail; no file reaches
  // that far, so it counts as past the end.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    const ssize_t got = ::pread(Fd(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool File::WriteAll(const void* buffer, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(buffer);
  // One write may take only part of the data: of 10 bytes it may take 4, and the next round offers
  // the remaining 6. A size of 0 succeeds without a system call.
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
  // For a size of 10000, a hole at 4096 gives true, while 10000 is just the end of the file and
  // gives false. A failed seek returns -1 and also gives false.
  return hole >= 0 && static_cast<std::uint64_t>(hole) < seen.size;
}

bool File::Sync() { return ::fsync(Fd(handle_)) == 0; }

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  // The handle is forgotten before the close, so a second Close or the destructor cannot close a
  // number that has since been given to another file. For the same reason EINTR is not retried:
  // Linux has already released the descriptor by then.
  const int fd = Fd(std::exchange(handle_, kNoHandle));
  return ::close(fd) == 0 || errno == EINTR;
}

bool FileExists(const Path& path) {
  struct stat st {};
  // stat follows links, so a link whose target is missing counts as no file.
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

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::size_t OpenFileLimit() {
  // Caps the answer at 1048576, which also stands in when the limit is unlimited or cannot be
  // read; a soft limit of 1024 is returned as it is.
  constexpr rlim_t kLarge = rlim_t{1} << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kLarge;
  return static_cast<std::size_t>(std::min(limit.rlim_cur, kLarge));
}

bool IsOwnedByAnotherUser(const FileStatus& status) {
  // A status that was never filled in has owner_id 0 and so counts as not foreign.
  return status.owner_id != 0 && status.owner_id != ::geteuid();
}

Expected<std::string> ReadLinkAt(int folder, const std::string& name, const struct stat& st) {
  // readlinkat adds no terminator and returns the length it wrote, to which the string is then
  // cut: a size of 11 gives a buffer of 12 and a result of 11. Some links, such as those in /proc,
  // report size 0, and for them 256 bytes are offered.
  std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), link.data(), link.size());
  if (length < 0) return LastSystemError();
  link.resize(static_cast<std::size_t>(length));
  return link;
}

// EMFILE is the limit of this process, ENFILE that of the whole system.
bool IsOutOfHandles(const SystemError& error) { return error.code == EMFILE || error.code == ENFILE; }

bool IsNameTaken(const SystemError& error) { return error.code == EEXIST; }

}  // namespace platform
