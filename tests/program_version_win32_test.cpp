// The version resource read back through the version API: the shipped program's, programs made
// for the test with the pre-release flag set in different ways, and files without one.
#include <gtest/gtest.h>

#include "engine/utils.h"
#include "platform/program.h"

namespace {

TEST(ProgramFileVersion, ReadsTheFixedPartOfTheVersionResource) {
  struct TCase {
    const char* path;
    const char* expected;  // nullptr: no version
  };
  const TCase cases[] = {
      {QD_CLI_PATH, QD_EXPECTED_VERSION},
      // The numbers come from the two file-version words, high half first.
      {QD_PROBE_PRERELEASE_PATH, "2.1.0.7 [Beta]"},
      // The flag counts as stored: set in the flags but not in the mask still marks a pre-release,
      // and set in the mask alone does not.
      {QD_PROBE_UNMASKED_PATH, "2.1.0.7 [Beta]"},
      {QD_PROBE_MASK_ONLY_PATH, "2.1.0.7"},
      {QD_TEST_PROGRAM_PATH, nullptr},
      {QD_TEST_PROGRAM_PATH ".missing", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    const auto version = platform::ProgramFileVersion(c.path);
    if (c.expected == nullptr) {
      EXPECT_FALSE(version.has_value());
    } else {
      ASSERT_TRUE(version.has_value());
      EXPECT_EQ(VersionText(*version), c.expected);
    }
  }
}

TEST(OwnProgramVersion, IsNoneForAProgramWithoutAVersionResource) {
  EXPECT_FALSE(platform::OwnProgramVersion().has_value());
}

}  // namespace
