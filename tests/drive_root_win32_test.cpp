// A drive root as an entry of the object list. The drive (QD_TEST_DRIVE) is a folder of the build
// that ctest's fixture "wine_trees" maps into the Wine prefix for these tests alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/decryption_run.h"
#include "tests/test_support.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

TEST(DriveRoot, ARootListedIsWalkedAndItsPathsKeepOneSeparator) {
  const std::string drive = QD_TEST_DRIVE;
  ASSERT_NE(::GetFileAttributesW(WideOf(drive + "\\").c_str()), INVALID_FILE_ATTRIBUTES)
      << drive << " is mapped by the ctest fixture wine_trees: run this program through ctest";
  WriteFile(drive + "\\top.txt.zonk", Xor("top"));
  ASSERT_TRUE(::CreateDirectoryW(WideOf(drive + "\\sub").c_str(), nullptr));
  WriteFile(drive + "\\sub\\inner.txt.zonk", Xor("inner"));
  // The second run replaces the outputs of the first.
  for (const std::string& root : {drive + "\\", drive + "/"}) {
    SCOPED_TRACE(root);
    Lines events;
    TDecrypterClass decrypter([&](const std::string& line) { events.push_back(line); }, kKey);
    TAbortRequest abort;
    TRunHooks hooks;
    hooks.FolderEntered = [&](const std::string& folder) { events.push_back("enter " + folder); };
    hooks.FinishLog = [&](const std::string& line) { events.push_back(line); };
    TDecryptionRun(decrypter, abort, hooks).DecryptObjects({root});
    EXPECT_EQ(ReadFile(drive + "\\top.txt"), "top");
    EXPECT_EQ(ReadFile(drive + "\\sub\\inner.txt"), "inner");
    // Shown as the system writes it, however it was given.
    EXPECT_EQ(events.front(), "enter " + drive + "\\");
    Lines encrypted;
    for (const std::string& event : events) {
      if (event.rfind("Encrypted file: ", 0) == 0) encrypted.push_back(event);
    }
    EXPECT_EQ(encrypted.size(), 2u);
    for (const std::string& line : {"Encrypted file: " + drive + "\\top.txt.zonk",
                                    "Encrypted file: " + drive + "\\sub\\inner.txt.zonk"}) {
      EXPECT_NE(std::find(encrypted.begin(), encrypted.end(), line), encrypted.end()) << line;
    }
  }
}

}  // namespace
