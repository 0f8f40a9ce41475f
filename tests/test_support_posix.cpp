// The POSIX parts of the shared test helpers: temporary folders, the look at an entry, and a
// file held open by a child process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/test_support.h"

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qd-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// Removes the entry `name` of the folder `parent` and all below it, relative to open folders so
// that trees deeper than any path can hold go too; read-only folders are made removable first.
void RemoveTree(int parent, const char* name) {
  if (::unlinkat(parent, name, 0) == 0) return;
  ::fchmodat(parent, name, 0700, 0);
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = ::fdopendir(fd)) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
    }
    for (const std::string& entry_name : names) RemoveTree(::dirfd(dir), entry_name.c_str());
    ::closedir(dir);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

TempDir::~TempDir() { RemoveTree(AT_FDCWD, path_.c_str()); }

const int kDotEntriesListed = 2;

void ClearFolder(const std::string& folder) {
  RemoveTree(AT_FDCWD, folder.c_str());
  MakeDirs(folder);
}

std::filesystem::path PathOf(const std::string& path) { return path; }

std::string TextOf(const std::filesystem::path& path) { return path.string(); }

void MakeReadOnly(const std::string& path) {
  if (::chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot make read-only: " + path);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct HeldOpenByChild::Child {
  pid_t pid = -1;
};

HeldOpenByChild::HeldOpenByChild(const std::string& path, bool for_writing) : child_(std::make_unique<Child>()) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  child_->pid = child;
  if (child == 0) {
    const int fd = ::open(path.c_str(), for_writing ? O_WRONLY : O_RDONLY);
    const char state = fd >= 0 ? 'y' : 'n';
    if (::write(ready[1], &state, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 'n';
  const bool told = ::read(ready[0], &state, 1) == 1;
  ::close(ready[0]);
  if (!told || state != 'y') throw std::runtime_error("child could not open " + path);
}

HeldOpenByChild::~HeldOpenByChild() {
  if (child_->pid > 0) {
    ::kill(child_->pid, SIGKILL);
    ::waitpid(child_->pid, nullptr, 0);
  }
}

}  // namespace testing_support
