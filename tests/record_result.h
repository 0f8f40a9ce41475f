// A record's result (run/record_error.h) as a test assertion: a failure shows the text the user
// would have been shown.
#pragma once

#include <gtest/gtest.h>

#include "run/record_error.h"

template <class T>
testing::AssertionResult Succeeded(const TRecordResult<T>& result) {
  if (result) return testing::AssertionSuccess();
  return testing::AssertionFailure() << result.Error().text;
}
