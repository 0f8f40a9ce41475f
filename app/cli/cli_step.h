// What the steps of the command line share: the exit codes, a step's result (its value, or the
// exit code the program ends with) and how a step tells standard error.
#pragma once

#include <cstddef>
#include <string>

#include "run/result.h"

inline constexpr int kExitNoKey = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotAllDecrypted = 3;
inline constexpr int kExitAborted = 130;

// The exit code a step ends the program with.
struct TExitCode {
  int code;
};

template <class T>
using TStep = TResult<T, TExitCode>;

// "1 file", "3 files": a count and its noun, singular for one.
std::string Counted(std::size_t count, const std::string& noun);

// "quorvale-decrypt: TEXT" on standard error.
void Report(const std::string& text);
// Tells standard error what was wrong and where the usage is; the exit code of a usage error.
TExitCode UsageError(const std::string& reason);
