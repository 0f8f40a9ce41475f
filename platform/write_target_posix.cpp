// Where a file written to a path the user gave lands on POSIX, and whose links lead there: the
// path followed one component at a time through open folders, never through another user's link.
#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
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
      // Where the links of the kernel's protected_symlinks may lead in a sticky folder, here in
      // every folder: a link of this user's own or root's.
      if (IsOwnedByAnotherUser(StatusFrom(st))) {
        target.foreign_link = Joined(shown, part);
        return target;
      }
      auto read = ReadLinkAt(Fd(folder->Native()), part, st);
      if (!read) return read.Error();
      const std::string link = std::move(*read);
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

}  // namespace platform
