// Names in the report are arbitrary bytes; every one must come out as valid JSON.
#include <gtest/gtest.h>

#include "app/cli/json_text.h"

namespace {

TEST(JsonString, AnyBytesGiveAValidJsonString) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "/data/a.png.zonk", "\"/data/a.png.zonk\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", std::string("\n\t\x01\x1b\x7f", 5), "\"\\u000a\\u0009\\u0001\\u001b\\u007f\""},
      {"a NUL byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"UTF-8 kept", "caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x93\x81", "\"caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x93\x81\""},
      {"a C1 control", "a\xC2\x85" "b", "\"a\\u0085b\""},
      {"a byte that is no UTF-8", "a\xFF" "b", "\"a\\u00ffb\""},
      {"a sequence cut short", "a\xC3", "\"a\\u00c3\""},
      {"an overlong form", "\xC0\xAF", "\"\\u00c0\\u00af\""},
      {"a surrogate", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << c.what;
}

}  // namespace
