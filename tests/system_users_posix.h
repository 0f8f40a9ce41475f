// Accounts made for one test and removed after it: unprivileged users, each with a group of its
// own, no home folder and no login shell, so that files, links and records can belong to someone
// else than the user running the program. Only root can make them; elsewhere Made() is false and
// the test skips with Why().
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

class SystemUsers {
 public:
  explicit SystemUsers(std::size_t count);
  ~SystemUsers();
  SystemUsers(const SystemUsers&) = delete;
  SystemUsers& operator=(const SystemUsers&) = delete;

  bool Made() const { return uids_.size() == names_.size() && !names_.empty(); }
  // Why the accounts could not be made, for GTEST_SKIP.
  const std::string& Why() const { return why_; }
  uid_t Uid(std::size_t i) const { return uids_.at(i); }
  gid_t Gid(std::size_t i) const { return gids_.at(i); }
  // Gives `path` itself (a link is not followed) to user `i` and its group.
  void Give(const std::string& path, std::size_t i) const;

 private:
  std::vector<std::string> names_;
  std::vector<uid_t> uids_;
  std::vector<gid_t> gids_;
  std::string why_;
};

}  // namespace testing_support
