// The one UTF-8 codec: which byte sequences are characters, and which characters; what is not
// UTF-8 (overlong forms, surrogates, values beyond U+10FFFF, cut sequences) is no character at
// all; and each character is written back as the bytes it was read from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/utf8.h"

namespace {

// Runs a table of byte strings through Utf8SequenceAt, comparing the length found at a given
// offset and, where a character starts there, its code. That code then goes through AppendUtf8,
// which must give back the same bytes, so reader and writer are held to each other as well as to
// the table.
TEST(Utf8, ReadsEveryWellFormedSequenceAndNothingElse) {
  struct TCase {
    const char* what;
    std::string text;
    std::size_t at;
    std::size_t length;  // 0: no character starts there
    std::uint32_t code;
  };
  // Rows sit on both sides of each limit, such as U+D7FF and U+E000 around the surrogates. NUL is
  // built with a count because a plain literal would end at it, and the last row splits its
  // literal so that "A" is not read as another hex digit.
  const TCase cases[] = {
      {"ASCII", "A", 0, 1, 0x41},
      {"NUL", std::string(1, '\0'), 0, 1, 0x00},
      {"the last one-byte form", "\x7F", 0, 1, 0x7F},
      {"the first two-byte form, a C1 control", "\xC2\x80", 0, 2, 0x80},
      {"next line (U+0085)", "\xC2\x85", 0, 2, 0x85},
      {"a letter of Latin-1", "Jos\xC3\xA9", 3, 2, 0xE9},
      {"the last two-byte form", "\xDF\xBF", 0, 2, 0x7FF},
      {"the first three-byte form", "\xE0\xA0\x80", 0, 3, 0x800},
      {"the line separator", "\xE2\x80\xA8", 0, 3, 0x2028},
      {"just below the surrogates", "\xED\x9F\xBF", 0, 3, 0xD7FF},
      {"just above the surrogates", "\xEE\x80\x80", 0, 3, 0xE000},
      {"the replacement character", "\xEF\xBF\xBD", 0, 3, 0xFFFD},
      {"the first four-byte form", "\xF0\x90\x80\x80", 0, 4, 0x10000},
      {"a character beyond 16 bits", "key \xF0\x9F\x94\x91", 4, 4, 0x1F511},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
      {"a continuation byte alone", "\x80", 0, 0, 0},
      {"a continuation byte after a character", "\xC3\xA9\xA9", 2, 0, 0},
      {"an overlong slash", "\xC0\xAF", 0, 0, 0},
      {"an overlong two-byte form", "\xC1\xBF", 0, 0, 0},
      {"an overlong three-byte form", "\xE0\x9F\xBF", 0, 0, 0},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"a high surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"a low surrogate", "\xED\xBF\xBF", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
      {"a lead byte beyond F4", "\xF5\x80\x80\x80", 0, 0, 0},
      {"byte FE", "\xFE", 0, 0, 0},
      {"byte FF", "\xFF", 0, 0, 0},
      {"a two-byte form cut by the end", "\xC3", 0, 0, 0},
      {"a three-byte form cut by the end", "a\xE2\x82", 1, 0, 0},
      {"a four-byte form cut by the end", "\xF0\x9F\x94", 0, 0, 0},
      {"a three-byte form cut by ASCII", "\xE2\x82" "A", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    // No code point has this value, so a reader that reports a length without setting the code is
    // caught.
    std::uint32_t code = 0xFFFFFFFF;
    EXPECT_EQ(platform::Utf8SequenceAt(c.text, c.at, code), c.length) << c.what;
    if (c.length == 0) continue;
    EXPECT_EQ(code, c.code) << c.what;
    std::string written;
    platform::AppendUtf8(code, written);
    // For "key " and F0 9F 94 91 at offset 4, the code is 0x1F000 + 0x500 + 0x11 = 0x1F511, and
    // writing it must give those four bytes again.
    EXPECT_EQ(written, c.text.substr(c.at, c.length)) << c.what;
  }
}

}  // namespace
