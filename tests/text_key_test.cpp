// The key text files support: from Debian's real text files encrypted with the family's
// transform, never from bytes that are not text, always with its evidence.
#include <gtest/gtest.h>

#include "engine/text_key.h"
#include "tests/real_files.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(TextKey, RealTextFilesGiveTheKeyWithItsEvidence) {
  struct Case {
    const char* extension;
    std::size_t files;
  };
  // One file alone, and a few: text of several writers (CMake's notes, icon themes' SVG).
  const Case cases[] = {{"txt", 1}, {"txt", 6}, {"svg", 1}, {"svg", 4}};
  for (const Case& c : cases) {
    TTextKeySearch search;
    std::size_t added = 0;
    for (const auto& path : RealFiles(c.extension, 40)) {
      const std::string plain = Text(ReadRealFile(path, c.extension));
      if (plain.size() < 8 * kTextBytesPerPosition) continue;
      if (added == c.files) break;
      search.Add(path.string() + ".zonk", AsBytes(Xor(plain, kKey)));
      ++added;
    }
    if (added == 0) GTEST_SKIP() << "none of Debian's text files are on this system";
    const auto estimate = search.Estimate();
    ASSERT_TRUE(estimate) << c.extension << " x" << c.files;
    EXPECT_EQ(estimate->key, kKey) << c.extension << " x" << c.files;
    EXPECT_EQ(estimate->files, added);
    EXPECT_GT(estimate->bytes, 0u);
    for (const double share : estimate->valid_share) EXPECT_GE(share, kTextShareNeeded);
    ASSERT_FALSE(estimate->first_lines.empty());
    for (const auto& [name, line] : estimate->first_lines) {
      for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << name << ": " << line;
    }
  }
}

// One file alone, as the window gets it: for most real text, SVG and XML files the key its text
// supports is the right one (path data and markup, not only prose). The rest, a wrong key that
// keeps the text valid (tables of numbers, a key byte off in a low bit), is why it is offered as
// unproven, with its first lines for a person to judge.
TEST(TextKey, MostRealTextFilesAloneGiveTheRightKey) {
  bool any = false;
  for (const char* extension : {"txt", "svg", "xml"}) {
    std::size_t files = 0;
    std::size_t right = 0;
    for (const auto& path : RealFiles(extension, 60)) {
      const std::string plain = Text(ReadRealFile(path, extension));
      if (plain.size() < 8 * kTextBytesPerPosition) continue;
      TTextKeySearch search;
      search.Add("a.zonk", AsBytes(Xor(plain, kKey)));
      const auto estimate = search.Estimate();
      ++files;
      if (estimate && estimate->key == kKey) ++right;
    }
    if (files == 0) continue;
    any = true;
    EXPECT_GE(right * 4, files * 3) << extension << ": the right key for " << right << " of " << files << " files";
  }
  if (!any) GTEST_SKIP() << "none of Debian's text files are on this system";
}

TEST(TextKey, NoKeyFromWhatIsNotText) {
  struct Case {
    const char* what;
    std::vector<std::string> contents;
  };
  const Case cases[] = {
      {"random bytes", {Bytes(4000, 1), Bytes(3000, 2)}},
      {"too little text", {Xor("short line\n", kKey)}},
      {"a compressed file", {Xor(Bytes(6000, 3), kKey)}},
  };
  for (const Case& c : cases) {
    TTextKeySearch search;
    for (const std::string& content : c.contents) search.Add("a.txt.zonk", AsBytes(content));
    EXPECT_FALSE(search.Estimate()) << c.what;
  }
}

TEST(TextKey, TheSampleLinesShowNoControlCharacters) {
  // A real text file whose first line holds an escape sequence and a bell: shown as dots, never
  // passed on.
  std::string plain;
  for (const auto& path : RealFiles("txt", 40)) {
    plain = Text(ReadRealFile(path, "txt"));
    if (plain.size() >= 16 * kTextBytesPerPosition) break;
  }
  if (plain.size() < 16 * kTextBytesPerPosition) GTEST_SKIP() << "none of Debian's text files are on this system";
  plain = "title \x1B[2J\x07 end\n" + plain;
  TTextKeySearch search;
  search.Add("a.txt.zonk", AsBytes(Xor(plain, kKey)));
  const auto estimate = search.Estimate();
  ASSERT_TRUE(estimate);
  EXPECT_EQ(estimate->key, kKey);
  EXPECT_EQ(estimate->first_lines.front().second, "title .[2J. end");
}

}  // namespace
