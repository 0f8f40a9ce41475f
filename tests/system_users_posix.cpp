#include "tests/system_users_posix.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

// useradd and userdel lock the account files; tests running side by side may hold the lock.
bool RunWithRetries(const std::string& command) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

SystemUsers::SystemUsers(std::size_t count) {
  if (::geteuid() != 0) {
    why_ = "needs root to make other users (useradd)";
    return;
  }
  if (std::system("command -v useradd >/dev/null && command -v userdel >/dev/null") != 0) {
    why_ = "needs useradd and userdel (package passwd)";
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "qdt" + std::to_string(::getpid()) + static_cast<char>('a' + i);
    if (!RunWithRetries("useradd --no-create-home --user-group --shell /usr/sbin/nologin " + name +
                        " 2>/dev/null")) {
      why_ = "useradd " + name + " failed";
      return;
    }
    names_.push_back(name);
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) {
      why_ = "no account " + name + " after useradd";
      return;
    }
    uids_.push_back(entry->pw_uid);
    gids_.push_back(entry->pw_gid);
  }
}

SystemUsers::~SystemUsers() {
  for (const std::string& name : names_) RunWithRetries("userdel " + name + " 2>/dev/null");
}

void SystemUsers::Give(const std::string& path, std::size_t i) const {
  if (::lchown(path.c_str(), Uid(i), Gid(i)) != 0) throw std::runtime_error("lchown failed: " + path);
}

}  // namespace testing_support
