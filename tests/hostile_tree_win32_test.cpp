// Walking trees that someone else may write, where Windows' own means make the case: a folder
// being walked cannot be renamed away (its handle is held without FILE_SHARE_DELETE), and paths
// far beyond MAX_PATH. (Wine 8 can make neither junctions nor directory symbolic links, so the
// junction cases are not tested here: see docs/windows.md.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "run/decryption_run.h"
#include "tests/test_support.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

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

  TempDir share;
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

TEST_F(HostileTree, AFolderBeingWalkedCannotBeRenamedAwayOrReplaced) {
  MakeDirs(share / "sub");
  for (const char* name : {"a.zonk", "b.zonk", "c.zonk"}) WriteFile(share / "sub/" + name, Xor(name));
  bool tried = false;
  DWORD refusal = 0;
  on_line = [&](const std::string& line) {
    if (tried || line.rfind("Encrypted file: ", 0) != 0) return;
    tried = true;
    if (!::MoveFileExW(WideOf(share / "sub").c_str(), WideOf(share / "moved").c_str(), 0)) refusal = ::GetLastError();
  };
  Run({share.path()});
  ASSERT_TRUE(tried);
  EXPECT_TRUE(refusal == ERROR_SHARING_VIOLATION || refusal == ERROR_ACCESS_DENIED) << refusal;
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadFile(share / "sub/" + name), std::string(name) + ".zonk");
  EXPECT_TRUE(not_walked.empty());
}

// Folders made through `\\?\` paths, 12 levels of 60 characters: about 750 characters in all.
TEST_F(HostileTree, FilesBelowAPathBeyondMaxPathAreFoundListedAndDecrypted) {
  std::string deep = share.path();
  for (int level = 0; level < 12; ++level) {
    deep += "\\" + std::string(59, 'n') + std::to_string(level % 10);
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + WideOf(deep)).c_str(), nullptr)) << ::GetLastError();
  }
  ASSERT_GT(deep.size(), std::size_t{MAX_PATH} + 400);
  // The test's own reads and writes go through `\\?\` too; the program is given plain paths.
  const auto raw = [](const std::string& path) { return "\\\\?\\" + path; };
  WriteFile(raw(deep + "\\walked.txt.zonk"), Xor("far down"));
  WriteFile(raw(deep + "\\listed.txt.zonk"), Xor("listed"));
  Run({deep + "\\listed.txt.zonk"});
  EXPECT_EQ(ReadFile(raw(deep + "\\listed.txt")), "listed");
  Run({share.path()});
  EXPECT_EQ(ReadFile(raw(deep + "\\walked.txt")), "far down");
  EXPECT_TRUE(not_walked.empty()) << not_walked.front();
  ASSERT_GE(log.size(), 1u);
  EXPECT_GT(log[0].size(), std::size_t{MAX_PATH});
}

}  // namespace
