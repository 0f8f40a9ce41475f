// The program's own version and its arguments as the platform layer gives them.
#include <gtest/gtest.h>

#include "engine/utils.h"
#include "platform/program.h"

namespace {

TEST(VersionText, ShowsTheFourNumbersAndThePreReleaseMark) {
  struct TCase {
    platform::FileVersion version;
    const char* expected;
  };
  const TCase cases[] = {
      {{4, 2, 0, 1093, false}, "4.2.0.1093"},
      {{2, 1, 0, 7, true}, "2.1.0.7 [Beta]"},
      {{65535, 0, 300, 0, false}, "65535.0.300.0"},
  };
  for (const TCase& c : cases) EXPECT_EQ(VersionText(c.version), c.expected);
}

}  // namespace
