// Program files carry no version on POSIX systems: the program's version is the one it was
// built with, and the arguments are taken as given.
#include <gtest/gtest.h>

#include "engine/utils.h"
#include "platform/program.h"

namespace {

TEST(OwnProgramVersion, IsTheVersionBuiltWith) {
  const auto version = platform::OwnProgramVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(VersionText(*version), QD_EXPECTED_VERSION);
  EXPECT_FALSE(platform::ProgramFileVersion("/proc/self/exe").has_value());
}

TEST(ProgramArguments, AreTheArgumentsAfterTheName) {
  char name[] = "quorvale-decrypt";
  char first[] = "Gr\xC3\xBC\xC3\x9F" "e.zonk";
  char second[] = "\xFF-not-utf8";
  char* argv[] = {name, first, second, nullptr};
  EXPECT_EQ(platform::ProgramArguments(3, argv), (std::vector<std::string>{first, second}));
  EXPECT_TRUE(platform::ProgramArguments(0, argv + 3).empty());
}

}  // namespace
