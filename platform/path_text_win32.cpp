#include "platform/path_text.h"

#include "platform/win32_text.h"

namespace platform {

// wchar_t is a UTF-16 code unit here, so the system's converters serve both directions.
std::string PathFromText(std::u16string_view text) {
  return Utf8FromWideLossy(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

std::u16string TextFromPath(std::string_view path) {
  const std::wstring wide = WideFromUtf8Lossy(path);
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

}  // namespace platform
