// POSIX (Linux) replacement files: written unnamed (or under a temporary name), then linked or
// renamed onto the output name through the folder's descriptor.
#include "platform/disk.h"
#include "platform/file_system_posix.h"
#include "platform/temporary_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace platform {
namespace {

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

// Only a process with CAP_SYS_ADMIN may set or read an attribute of the "trusted" space, so a
// file that carries this one was marked by the administrator. Root gives a restored file its
// owner's name before the file has a name of its own; the mark is what still tells a later run,
// when the process is stopped hard, that the temporary left behind is root's.
constexpr const char* kTemporaryMark = "trusted.quorvale-decrypt.temporary";

bool MarkAsTemporary(int fd) { return ::geteuid() == 0 && ::fsetxattr(fd, kTemporaryMark, "1", 1, 0) == 0; }

// The temporary names this process's replacement files have (or are about to give) their
// content, by folder: a walk that meets one while it is being written leaves it alone.
using LiveName = std::tuple<std::uint64_t, std::uint64_t, std::string>;
std::mutex g_live_mutex;
std::set<LiveName> g_live_names;

LiveName LiveNameOf(const Folder& folder, const std::string& name) {
  return {folder.Identity().device, folder.Identity().inode, name};
}

void AddLive(const Folder& folder, const std::string& name) {
  const std::lock_guard lock(g_live_mutex);
  g_live_names.insert(LiveNameOf(folder, name));
}

void RemoveLive(const Folder& folder, const std::string& name) {
  const std::lock_guard lock(g_live_mutex);
  g_live_names.erase(LiveNameOf(folder, name));
}

}  // namespace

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
      AddLive(folder, temporary);
      fd = ::openat(dir, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) break;
      const int error = errno;
      RemoveLive(folder, temporary);
      if (error != EEXIST) return SystemError{error};
    }
    if (fd < 0) return SystemError{EEXIST};
  }
  File file(fd);
  ReplacementFile replacement(folder, name, std::move(temporary), std::move(file), disk);
  // Named from the start: marked before it changes owner (until then it is root's by its owner).
  if (!replacement.temporary_.empty()) replacement.marked_ = MarkAsTemporary(fd);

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
  if (!marked_) marked_ = MarkAsTemporary(Fd(file_.Native()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = TemporaryNameFor(name_);
    AddLive(*folder_, candidate);
    if (LinkUnnamedFile(Fd(file_.Native()), dir, candidate)) {
      temporary_ = std::move(candidate);
      return true;
    }
    const int error = errno;
    RemoveLive(*folder_, candidate);
    if (error != EEXIST) {
      errno = error;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

// The content has its name: the temporary name is gone, and so is the mark, which the kept
// descriptor `marked` (of the same file) reaches after the content was closed.
void ReplacementFile::FinishNaming(int marked) {
  pending_ = false;
  RemoveLive(*folder_, temporary_);
  if (marked >= 0) {
    ::fremovexattr(marked, kTemporaryMark);
    ::close(marked);
  }
}

Expected<bool> ReplacementFile::Commit(bool durable, bool replace_existing) {
  if (!pending_) return SystemError{EINVAL};
  const int dir = Fd(folder_->Native());
  if (!Flush()) return LastSystemError();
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
      placed_ = true;
      if (durable && !disk_->SyncFolder(*folder_)) return LastSystemError();
      return true;
    }
    if (errno != EEXIST || !replace_existing || !PlaceUnderTemporaryName()) return LastSystemError();
  }
  // The mark goes once the content has its name; the content is closed before (a delayed write
  // error must still keep the name as it was), so the mark is reached through a copy.
  const int marked = marked_ ? ::fcntl(Fd(file_.Native()), F_DUPFD_CLOEXEC, 0) : -1;
  const auto fail = [&] {
    const SystemError error = LastSystemError();
    if (marked >= 0) ::close(marked);
    return error;
  };
  if (!disk_->Close(file_)) return fail();
  if (replace_existing) {
    if (!disk_->Rename(*folder_, file_, temporary_, name_)) return fail();
  } else {
    if (!disk_->Link(*folder_, file_, temporary_, name_)) return fail();
    ::unlinkat(dir, temporary_.c_str(), 0);
  }
  FinishNaming(marked);
  temporary_.clear();
  placed_ = true;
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
  if (temporary_.empty()) return;
  ::unlinkat(Fd(folder_->Native()), temporary_.c_str(), 0);
  RemoveLive(*folder_, temporary_);
}

bool RemoveLeftoverTemporary(const Folder& folder, const std::string& name) {
  if (!IsEntryName(name) || !IsTemporaryName(name)) return false;
  const int dir = Fd(folder.Native());
  // Held to the end, so no replacement file of this process gives its content this name meanwhile.
  const std::lock_guard lock(g_live_mutex);
  if (g_live_names.contains(LiveNameOf(folder, name))) return false;
  // A handle on the entry itself, never what a link names, opened without opening the file (no
  // lease of anyone's is broken, no device is touched).
  File entry(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!entry.IsOpen() || ::fstat(Fd(entry.Native()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    return false;
  }
  bool ours = st.st_uid == ::geteuid();
  if (!ours && ::geteuid() == 0) {
    char value = 0;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd(entry.Native()));
    ours = ::getxattr(self.c_str(), kTemporaryMark, &value, 1) == 1;
  }
  if (!ours || folder.IsHeldOpenElsewhere(name)) return false;
  // Removed only while the name still shows the file looked at.
  struct stat named {};
  if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || IdentityFrom(named) != IdentityFrom(st)) {
    return false;
  }
  return ::unlinkat(dir, name.c_str(), 0) == 0;
}

}  // namespace platform
