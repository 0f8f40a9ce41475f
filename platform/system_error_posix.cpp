#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {

std::string SystemError::Reason() const {
  char buffer[256];
  // The GNU strerror_r answers a pointer that may or may not be into the buffer.
  return ::strerror_r(code, buffer, sizeof buffer);
}

SystemError SystemError::NotFound() { return SystemError{ENOENT}; }
SystemError SystemError::IsAFolder() { return SystemError{EISDIR}; }
SystemError SystemError::AccessDenied() { return SystemError{EACCES}; }
SystemError SystemError::NoSpace() { return SystemError{ENOSPC}; }
SystemError SystemError::InputOutput() { return SystemError{EIO}; }

SystemError LastSystemError() { return SystemError{errno}; }
void SetLastSystemError(const SystemError& error) { errno = error.code; }

}  // namespace platform
