// Walking trees that someone else may write while a run with more rights walks them: swapped
// folders, paths longer than any path buffer, trees deeper than the open-handle limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/decryption_run.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

// Makes the folders `names` below `base`, one inside the other, and answers a descriptor of the
// innermost: no path ever spells out the whole chain.
int MakeChain(const std::string& base, const std::vector<std::string>& names) {
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  for (const std::string& name : names) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  return fd;
}

void WriteAt(int folder, const std::string& name, const std::string& content) {
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

std::string ReadAt(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  std::string content(1 << 16, '\0');
  const ssize_t got = ::read(fd, content.data(), content.size());
  ::close(fd);
  content.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return content;
}

class HostileTree : public ::testing::Test {
 protected:
  HostileTree() {
    hooks.FolderNotWalked = [this](const std::string& folder, const std::string& reason) {
      not_walked.push_back(folder + ": " + reason);
    };
  }
  void Run(const std::vector<std::string>& objects) {
    TDecryptionRun run(decrypter, abort, hooks);
    run.DecryptObjects(objects);
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir share;
  TempDir victim;  // stands for a folder only the run's user may write
  Lines log;
  TDecrypterClass decrypter{[this](const std::string& line) {
                              log.push_back(line);
                              if (on_line) on_line(line);
                            },
                            kKey};
  std::function<void(const std::string&)> on_line;
  TAbortRequest abort;
  TRunHooks hooks;
  Lines not_walked;
};

TEST_F(HostileTree, AFolderSwappedForALinkWhileItIsWalkedKeepsEveryStepInTheRealFolder) {
  MakeDirs(share / "sub");
  for (const char* name : {"a.zonk", "b.zonk", "c.zonk"}) WriteFile(share / "sub/" + name, Xor(name));
  bool swapped = false;
  on_line = [&](const std::string& line) {
    if (swapped || line.rfind("Encrypted file: ", 0) != 0) return;
    swapped = true;
    ASSERT_EQ(::rename((share / "sub").c_str(), (share / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(victim.path().c_str(), (share / "sub").c_str()), 0);
  };
  Run({share.path()});
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(std::filesystem::is_empty(victim.path()));
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadFile(share / "moved/" + name), std::string(name) + ".zonk");
}

TEST_F(HostileTree, AFolderSwappedForALinkBeforeItIsOpenedIsNotEntered) {
  MakeDirs(share / "sub");
  WriteFile(share / "sub/a.zonk", Xor("a"));
  WriteFile(victim / "planted.zonk", Xor("planted"));
  hooks.FolderEntered = [&](const std::string& folder) {
    if (!folder.ends_with("/sub/")) return;
    ASSERT_EQ(::rename((share / "sub").c_str(), (share / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(victim.path().c_str(), (share / "sub").c_str()), 0);
  };
  Run({share.path()});
  EXPECT_EQ(Names(victim.path()), (std::vector<std::string>{"planted.zonk"}));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(not_walked.empty());
}

TEST_F(HostileTree, AFileBelowAPathLongerThanAnyPathBufferIsDecrypted) {
  const std::vector<std::string> names(24, std::string(200, 'n'));
  const int deepest = MakeChain(share.path(), names);
  ASSERT_GE(deepest, 0);
  WriteAt(deepest, "deep.txt.zonk", Xor("far down"));
  Run({share.path()});
  EXPECT_EQ(ReadAt(deepest, "deep.txt"), "far down");
  ASSERT_GE(log.size(), 2u);
  EXPECT_GT(log[0].size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_TRUE(not_walked.empty());
  ::close(deepest);
}

// The test lowers its own open-file limit, as `ulimit -n 64` would.
class DeepTree : public HostileTree {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  }
  void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &saved); }
  rlimit saved{};
};

TEST_F(DeepTree, ATreeDeeperThanTheHandleLimitIsWalkedInFull) {
  // At every level a file, a folder and, listed in any order, more files after the folder.
  constexpr int kDepth = 150;
  std::string relative;
  for (int level = 0; level < kDepth; ++level) {
    relative += (level == 0 ? "" : "/") + std::string("d");
    MakeDirs(share / relative);
    WriteFile(share / (relative + "/f" + std::to_string(level) + ".zonk"), Xor(std::to_string(level)));
    WriteFile(share / (relative + "/g" + std::to_string(level) + ".zonk"), Xor(std::to_string(level)));
  }
  Run({share.path()});
  EXPECT_TRUE(not_walked.empty()) << not_walked.front();
  relative.clear();
  for (int level = 0; level < kDepth; ++level) {
    relative += (level == 0 ? "" : "/") + std::string("d");
    EXPECT_EQ(ReadFile(share / (relative + "/f" + std::to_string(level))), std::to_string(level));
    EXPECT_EQ(ReadFile(share / (relative + "/g" + std::to_string(level))), std::to_string(level));
  }
}

TEST_F(DeepTree, AnOuterFolderReplacedWhileLetGoIsNotWalkedFurther) {
  constexpr int kDepth = 80;
  std::string relative = "top";
  for (int level = 0; level < kDepth; ++level) relative += "/d";
  // Files made before and after the folder, so that whatever order the file system lists them
  // in, some come after it.
  MakeDirs(share / "top");
  for (int i = 0; i < 20; ++i) WriteFile(share / ("top/early" + std::to_string(i) + ".zonk"), Xor("early"));
  MakeDirs(share / relative);
  for (int i = 0; i < 20; ++i) WriteFile(share / ("top/late" + std::to_string(i) + ".zonk"), Xor("late"));
  hooks.FolderEntered = [&](const std::string& folder) {
    if (!folder.ends_with(relative + "/")) return;
    // The walk is at the bottom and has let go of "top": put another folder in its place.
    ASSERT_EQ(::rename((share / "top").c_str(), (share / "old-top").c_str()), 0);
    MakeDirs(share / "top");
    WriteFile(share / "top/planted.zonk", Xor("planted"));
  };
  Run({share.path()});
  EXPECT_FALSE(Exists(share / "top/planted"));
  ASSERT_FALSE(not_walked.empty());
  EXPECT_NE(not_walked.front().find("moved or replaced"), std::string::npos) << not_walked.front();
}

// A sticky share (mode 1777) where a victim and a planter each create files as themselves
// (setpriv), then a plain root run walks it: the planter can neither replace the victim's
// file by planting its encrypted name, nor the victim's encrypted file by planting it encrypted
// twice.
TEST_F(HostileTree, FilesPlantedInAStickyShareReplaceNoOtherUsersFile) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to act as two other users";
  }
  ASSERT_EQ(::chmod(share.path().c_str(), 01777), 0);
  MakeDirs(victim / "staging");
  ::chmod(victim.path().c_str(), 0755);
  const auto create_as = [&](int uid, const std::string& name, const std::string& content) {
    const std::string staged = victim / ("staging/" + name);
    WriteFile(staged, content);
    ::chmod(staged.c_str(), 0644);
    const std::string command = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
                                " --clear-groups cp '" + staged + "' '" + share / name + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  create_as(1001, "thesis.txt", "the victim's thesis");
  create_as(1001, "victim.txt.zonk", Xor("the victim's only copy"));
  create_as(1002, "thesis.txt.zonk", Xor("the planter's bytes"));
  create_as(1002, "victim.txt.zonk.zonk", Xor(Xor("the planter's bytes")));
  Run({share.path()});
  EXPECT_EQ(ReadFile(share / "thesis.txt"), "the victim's thesis");
  EXPECT_EQ(ReadFile(share / "victim.txt.zonk"), Xor("the victim's only copy"));
  EXPECT_EQ(ReadFile(share / "victim.txt"), "the victim's only copy");
  struct stat st {};
  ASSERT_EQ(::stat((share / "thesis.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1001u);
  ASSERT_EQ(::stat((share / "victim.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1001u);
  EXPECT_EQ(Names(share.path()), (std::vector<std::string>{"thesis.txt", "thesis.txt.zonk", "victim.txt",
                                                           "victim.txt.zonk", "victim.txt.zonk.zonk"}));
}

// Acting as another user: `command` run by the shell as uid `uid` with the one group `gid`.
void RunAs(unsigned uid, unsigned gid, const std::string& command) {
  const std::string line = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
                           " --groups=" + std::to_string(gid) + " sh -c '" + command + "'";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// A planter who may write one of the victim's files (mode 666 in a sticky share, or 660 in a
// share of their common group, as the kernel's protected_hardlinks allows) gives it the encrypted
// name of another of the victim's files. The planted name shows the victim as its owner, yet it
// replaces nothing, creates nothing and loses nothing: a file with more than one name is not
// decrypted.
TEST_F(HostileTree, AHardLinkPlantedUnderAnEncryptedNameReplacesAndCreatesNothing) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to act as two other users";
  }
  constexpr unsigned kVictim = 1001, kPlanter = 1002, kTeam = 1500;
  struct Case {
    const char* label;
    mode_t folder_mode;
    unsigned group;
    const char* notes_mode;  // the file the planter may write
  };
  const Case cases[] = {{"sticky share", 01777, kVictim, "666"}, {"group share", 02770, kTeam, "660"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir folder;
    const std::string shared = folder / "share";
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    MakeDirs(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    const unsigned victim_group = c.group == kTeam ? kTeam : kVictim;
    const unsigned planter_group = c.group == kTeam ? kTeam : kPlanter;
    RunAs(kVictim, victim_group,
          "cd " + shared + " && printf notes > notes.txt && chmod " + c.notes_mode +
              " notes.txt && printf \"the only copy\" > report.txt && chmod 600 report.txt");
    RunAs(kPlanter, planter_group,
          "cd " + shared + " && ln notes.txt report.txt.zonk && ln notes.txt fresh.txt.zonk");
    log.clear();
    decrypter.GetKeepEncryptedFiles().SetEnabledStatus(false);
    Run({shared});
    EXPECT_EQ(ReadFile(shared + "/report.txt"), "the only copy");
    EXPECT_EQ(ReadFile(shared + "/notes.txt"), "notes");
    struct stat st {};
    ASSERT_EQ(::stat((shared + "/report.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kVictim);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"fresh.txt.zonk", "notes.txt", "report.txt",
                                                       "report.txt.zonk"}));
    // Each planted name ends as an output that cannot be created, and says why.
    EXPECT_EQ(std::count(log.begin(), log.end(), ""), 2);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                              return line.starts_with("Not decrypted: the encrypted file has other names (hard links)");
                            }),
              2);
  }
}

}  // namespace
