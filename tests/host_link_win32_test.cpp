// Symbolic links of the host system inside a walked folder, as Wine shows them: a folder entry
// with the reparse-point attribute and no tag. The folders and the link (QD_TEST_LINK_TREE) are
// made by ctest's fixture "wine_trees", since no Win32 call of Wine 8 makes a link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/decryption_run.h"
#include "run/output_target.h"
#include "tests/record_result.h"
#include "tests/test_support.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

TEST(HostLinks, ALinkInsideAWalkedFolderIsNotFollowedButAListedOneIs) {
  const std::string tree = QD_TEST_LINK_TREE;
  const DWORD link = ::GetFileAttributesW(WideOf(tree + "\\walked\\folder-link").c_str());
  ASSERT_NE(link, INVALID_FILE_ATTRIBUTES)
      << tree << " is made by the ctest fixture wine_trees: run this program through ctest";
  ASSERT_NE(link & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  WriteFile(tree + "\\walked\\real.txt.zonk", Xor("real"));
  WriteFile(tree + "\\outside\\planted.txt.zonk", Xor("planted"));
  Lines events;
  TDecrypterClass decrypter([&](const std::string& line) { events.push_back(line); }, kKey);
  TAbortRequest abort;
  TRunHooks hooks;
  hooks.FolderEntered = [&](const std::string& folder) { events.push_back("enter " + folder); };
  TDecryptionRun(decrypter, abort, hooks).DecryptObjects({tree + "\\walked"});
  EXPECT_EQ(ReadFile(tree + "\\walked\\real.txt"), "real");
  EXPECT_FALSE(Exists(tree + "\\outside\\planted.txt"));
  for (const std::string& event : events) EXPECT_EQ(event.find("folder-link"), std::string::npos) << event;

  TDecryptionRun(decrypter, abort, hooks).DecryptObjects({tree + "\\walked\\folder-link"});
  EXPECT_EQ(ReadFile(tree + "\\outside\\planted.txt"), "planted");
}

// A record named through a link is written where the link leads when the link is the running
// user's own (or an administrator's), as Wine reports every host file; a link of another owner
// would be refused, which Wine cannot show (it cannot give a host file another owner).
TEST(HostLinks, ARecordNamedThroughTheUsersOwnLinkIsWrittenWhereItLeads) {
  const std::string tree = QD_TEST_LINK_TREE;
  ASSERT_NE(::GetFileAttributesW(WideOf(tree + "\\walked\\folder-link").c_str()), INVALID_FILE_ATTRIBUTES)
      << tree << " is made by the ctest fixture wine_trees: run this program through ctest";
  for (const char* name : {"new.log", "existing.log"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "existing.log") WriteFile(tree + "\\outside\\" + name, "old content");
    auto target = TOutputTarget::Open(tree + "\\walked\\folder-link\\" + name);
    ASSERT_TRUE(Succeeded(target));
    ASSERT_TRUE(target->Write("through the link"));
    ASSERT_TRUE(Succeeded(target->Commit()));
    EXPECT_EQ(ReadFile(tree + "\\outside\\" + name), "through the link");
  }
}

}  // namespace
