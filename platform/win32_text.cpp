#include "platform/win32_text.h"

#include <algorithm>

namespace platform {
namespace {

int Length(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)); }

std::optional<std::wstring> ToWide(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  const int needed = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), Length(text.size()), nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, flags, text.data(), Length(text.size()), wide.data(), needed);
  return wide;
}

std::optional<std::string> ToUtf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  const int needed = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), Length(text.size()), nullptr, 0, nullptr,
                                           nullptr);
  if (needed <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, text.data(), Length(text.size()), utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view text) { return ToWide(text, MB_ERR_INVALID_CHARS); }

std::wstring WideFromUtf8Lossy(std::string_view text) { return ToWide(text, 0).value_or(std::wstring()); }

std::optional<std::string> Utf8FromWide(std::wstring_view text) { return ToUtf8(text, WC_ERR_INVALID_CHARS); }

std::string Utf8FromWideLossy(std::wstring_view text) { return ToUtf8(text, 0).value_or(std::string()); }

std::optional<std::wstring> Win32Path(const std::string& path) {
  auto wide = WideFromUtf8(path);
  if (!wide || wide->empty()) return wide;
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  if (StartsWith(*wide, L"\\\\?\\") || StartsWith(*wide, L"\\\\.\\")) return wide;
  // GetFullPathNameW makes the path absolute and folds "." and ".." as the system would; it is a
  // string operation, so it takes paths of any length.
  const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::nullopt;
  full.resize(written);
  if (StartsWith(full, L"\\\\.\\") || StartsWith(full, L"\\\\?\\")) return full;  // "NUL" became "\\.\NUL"
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::optional<std::string> FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got == 0) return std::nullopt;
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    path.resize(got + 1);
  }
  if (StartsWith(path, L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
  } else if (StartsWith(path, L"\\\\?\\") && path.size() >= 6 && path[5] == L':') {
    path = path.substr(4);
  }
  return Utf8FromWide(path);
}

}  // namespace platform
