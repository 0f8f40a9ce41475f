// Runs quorvale-decrypt as a child process and collects its exit code and output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the program with `arguments` in the C.UTF-8 locale; `on_first_output` may act once stdout
// has something; `in_child` runs in the child just before the program starts (to change its
// standard output or its user).
Outcome RunCli(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& on_first_output = {},
               const std::function<void()>& in_child = {});

}  // namespace testing_support
