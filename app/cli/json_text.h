// JSON string literals for names, which are arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

// `bytes` as a quoted JSON string that is always valid JSON (RFC 8259) in UTF-8: quotation mark
// and backslash escaped, control characters (below 0x20, 0x7F, and U+0080 to U+009F) written as
// \u00XX, well-formed UTF-8 sequences kept as they are, and every byte that is not part of a
// well-formed UTF-8 sequence written as \u00XX (the code point of the same number).
std::string JsonString(std::string_view bytes);
