// A value, or the system's reason why there is none.
//
// The platform layer answers with these instead of a bare failure and an error number read back
// later: the reason travels with the result up to whichever front end shows it.
#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// One failure of a system call: the system's error number (errno on POSIX, GetLastError on
// Windows).
struct SystemError {
  int code = 0;
  // The system's text for the error, e.g. "Permission denied".
  std::string Reason() const;

  // The failures the program finds by itself, before any system call fails, named by what they
  // mean: each is the system's own code for it, so Reason() gives that system's usual text.
  static SystemError NotFound();
  static SystemError IsAFolder();
  static SystemError AccessDenied();
  // The failures a disk gives on its own: no space left, and an input/output error.
  static SystemError NoSpace();
  static SystemError InputOutput();
};

// The result of the last failed system call of this thread.
SystemError LastSystemError();
// Makes `error` the last failure of this thread, as a failing system call would.
void SetLastSystemError(const SystemError& error);

template <class T>
using Expected = Result<T, SystemError>;

}  // namespace platform
