// UTF-8 <-> UTF-16 at the Win32 boundary, shared by the *_win32.cpp files of this folder only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// std::nullopt when `text` is not valid UTF-8 (no name is ever changed on its way to the system).
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// Invalid bytes become U+FFFD (for text shown, never for names).
std::wstring WideFromUtf8Lossy(std::string_view text);
// std::nullopt when `text` is not valid UTF-16 (a lone surrogate).
std::optional<std::string> Utf8FromWide(std::wstring_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf8FromWideLossy(std::wstring_view text);
// `path` as the system takes it: separators as "\", made absolute, with the `\\?\` prefix (which
// lifts the MAX_PATH limit and turns off the reinterpretation of names); device paths such as
// "NUL" or "\\.\pipe\x" stay device paths.
std::optional<std::wstring> Win32Path(const std::string& path);
// The path of an open file as the system names it now, links resolved, in the usual drive form
// ("C:\dir\file", "\\server\share\file"); std::nullopt on failure (GetLastError says why).
std::optional<std::string> FinalPathOf(HANDLE handle);

}  // namespace platform
