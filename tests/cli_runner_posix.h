// The POSIX runner's extra: a hook that runs in the child just before the program starts, to
// change its standard output or its user.
#pragma once

#include <functional>

#include "tests/cli_runner.h"

namespace testing_support {

Outcome RunCliPreparedBy(const std::vector<std::string>& arguments, const std::function<void()>& in_child);

}  // namespace testing_support
