#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32_text.h"

namespace platform {

std::string SystemError::Reason() const {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(code);
  std::string reason = Utf8FromWideLossy(std::wstring_view(text, length));
  ::LocalFree(text);
  // The system's texts end in ".\r\n"; the messages they go into add their own punctuation.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

SystemError LastSystemError() { return SystemError{static_cast<int>(::GetLastError())}; }

}  // namespace platform
