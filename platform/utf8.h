// UTF-8 as RFC 3629 defines it, the one codec of the program's text: every place that reads a
// name as UTF-8 (what it shows, what the report writes, the log file's set, the window's paths)
// decodes it here, so all of them take the same bytes for the same characters.
//
// Well-formed means the shortest form of a code point from U+0000 to U+10FFFF that is no
// surrogate; anything else (overlong forms, encoded surrogates, values above U+10FFFF, a cut
// sequence, a stray continuation byte, the bytes C0, C1 and F5 to FF) is not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 where none starts there;
// `code` receives its code point.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, std::uint32_t& code);

// Appends the UTF-8 form of `code`, a code point up to U+10FFFF that is no surrogate.
void AppendUtf8(std::uint32_t code, std::string& out);

}  // namespace platform
