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

SystemError LastSystemError() { return SystemError{errno}; }

}  // namespace platform
