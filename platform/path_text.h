// Paths as the window shows them (UTF-16 text) and as the engine and the file system take them
// (the platform's narrow strings, platform/file_system.h), one conversion each way.
//
// On POSIX a path is the file system's bytes, read as UTF-8: the window runs in a UTF-8 locale
// (the toolkit switches a process of any other locale to C.UTF-8), so these are the locale's
// bytes. On Windows the engine's paths are UTF-8 and the system's are UTF-16, so every name of
// every alphabet passes unchanged.
//
// Text that is no path at all reaches the window the same way: bytes that are not UTF-8 (a
// hostile name on POSIX) and lone surrogates each become U+FFFD, never a different character and
// never nothing, so a name shown can be told from its neighbours' but is not handed back as a
// path.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string PathFromText(std::u16string_view text);
std::u16string TextFromPath(std::string_view path);

}  // namespace platform
