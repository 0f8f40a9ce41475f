// Runs quorvale-decrypt as a child process and collects its exit code and output. The interface
// is the same on every system; tests/cli_runner_posix.cpp and tests/cli_runner_win32.cpp start
// the child by the system's own means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The child's process id.
using ChildProcess = std::intptr_t;

// Where the child's standard output goes.
enum class ChildOutput {
  kCaptured,    // a pipe read into Outcome::out
  kReaderGone,  // a pipe whose reading end is closed before the child starts
  kClosed,      // no standard output at all
};

struct RunOptions {
  ChildOutput output = ChildOutput::kCaptured;
  // Called once, while the child runs, as soon as its standard output has something.
  std::function<void(ChildProcess)> on_first_output;
};

// Runs the program with `arguments` (UTF-8) and waits for it. Standard output is kept byte for
// byte; standard error, always captured, is text whose lines end in "\n" on every system.
// On POSIX the child runs in the C.UTF-8 locale.
Outcome RunCli(const std::vector<std::string>& arguments, const RunOptions& options = {});

// What a --log file of the child begins with in the character set the child runs in: a UTF-8
// byte order mark on POSIX (C.UTF-8), nothing in the ANSI code page of Windows.
extern const char* const kLogFileStart;

}  // namespace testing_support
