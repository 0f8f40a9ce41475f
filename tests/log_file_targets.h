// The table both systems' log-file tests save through: each target is saved ("Finished!" written
// and committed) or refused with the kind of error the case names.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run/log_file.h"
#include "tests/record_result.h"

namespace testing_support {

struct TLogTargetCase {
  std::string target;
  std::optional<TRecordError::TKind> refused;  // empty: saved
};

inline void ExpectEachTargetSavedOrRefused(const std::vector<TLogTargetCase>& cases, const char* charset) {
  for (const TLogTargetCase& c : cases) {
    SCOPED_TRACE(c.target);
    auto writer = TLogFileWriter::Create(c.target, charset);
    if (c.refused) {
      ASSERT_FALSE(writer);
      EXPECT_EQ(writer.Error().kind, *c.refused) << writer.Error().text;
      continue;
    }
    ASSERT_TRUE(Succeeded(writer));
    writer->AppendLine("Finished!");
    EXPECT_TRUE(Succeeded(writer->Commit()));
  }
}

}  // namespace testing_support
