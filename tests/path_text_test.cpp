// The window's one conversion between its text and the engine's paths: every alphabet passes
// both ways unchanged, and what is no text at all becomes U+FFFD, never nothing or a neighbour.
#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"

namespace {

TEST(PathText, NamesOfEveryAlphabetPassBothWays) {
  struct TCase {
    std::u16string text;
    std::string path;
  };
  const TCase cases[] = {
      {u"", ""},
      {u"C:\\Users\\Public\\Documents", "C:\\Users\\Public\\Documents"},
      {u"/home/Jos\u00E9/Documents", "/home/Jos\xC3\xA9/Documents"},                      // in code page 1252
      {u"\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B",                            // Cyrillic
       "\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B"},
      {u"\u5199\u771F\\\u8ACB\u6C42\u66F8.pdf", "\xE5\x86\x99\xE7\x9C\x9F\\\xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8.pdf"},
      {u"scan \U0001F4C4.pdf", "scan \xF0\x9F\x93\x84.pdf"},                                // beyond 16 bits
      {u"\uFFFD\uFEFF", "\xEF\xBF\xBD\xEF\xBB\xBF"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(platform::PathFromText(c.text), c.path);
    EXPECT_EQ(platform::TextFromPath(c.path), c.text) << c.path;
  }
}

TEST(PathText, WhatIsNoTextBecomesTheReplacementCharacter) {
  // A lone surrogate (a Windows name may hold one) and a byte that starts no UTF-8 sequence (a
  // POSIX name may), each in the middle of a name.
  EXPECT_EQ(platform::PathFromText(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(platform::PathFromText(std::u16string(u"a") + char16_t(0xDC00)), "a\xEF\xBF\xBD");
  EXPECT_EQ(platform::TextFromPath("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(platform::TextFromPath("\xFE"), u"\uFFFD");
}

}  // namespace
