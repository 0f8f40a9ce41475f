#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

constexpr DWORD kErrorDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED, not in mingw-w64's headers

}  // namespace

std::string SystemError::Reason() const {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    // A code the program names itself (SystemError::IsAFolder) has a text even where the system
    // lacks one: Wine has none for it.
    if (static_cast<DWORD>(code) == kErrorDirectoryNotSupported) return "An operation is not supported on a directory";
    return "error " + std::to_string(code);
  }
  std::string reason = Utf8FromWideLossy(std::wstring_view(text, length));
  ::LocalFree(text);
  // The system's texts end in ".\r\n"; the messages they go into add their own punctuation.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

SystemError SystemError::NotFound() { return SystemError{ERROR_FILE_NOT_FOUND}; }
SystemError SystemError::IsAFolder() { return SystemError{static_cast<int>(kErrorDirectoryNotSupported)}; }
SystemError SystemError::AccessDenied() { return SystemError{ERROR_ACCESS_DENIED}; }
SystemError SystemError::NoSpace() { return SystemError{ERROR_DISK_FULL}; }
SystemError SystemError::InputOutput() { return SystemError{ERROR_IO_DEVICE}; }

SystemError LastSystemError() { return SystemError{static_cast<int>(::GetLastError())}; }
void SetLastSystemError(const SystemError& error) { ::SetLastError(static_cast<DWORD>(error.code)); }

}  // namespace platform
