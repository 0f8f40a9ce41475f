// Learning the key where Windows' own means make the case: one file under two names (spellings,
// a hard link), and a file another process holds with share mode 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/key_derivation.h"
#include "tests/test_support.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;

// Checks that DeriveKeyFromPair gives no key when both halves of the pair are one file on disk, or
// when another process holds either half with share mode 0. Each test ends by deriving kKey from
// the genuine pair, which shows that the refusals don't come from bad test data.
TEST(KeyDerivationOnWindows, OneFileGivenAsBothHalvesOfThePairYieldsNoKey) {
  TempDir dir;
  const std::string data = Bytes(2000);
  const std::string encrypted = dir / "photo.jpg.zonk";
  WriteFile(encrypted, Xor(data));
  WriteFile(dir / "photo.jpg", data);
  // CreateHardLinkW takes the new name first and needs the existing file, so the encrypted half
  // must already be written.
  ASSERT_TRUE(::CreateHardLinkW(WideOf(dir / "link.jpg").c_str(), WideOf(encrypted).c_str(), nullptr));
  std::string upper = encrypted;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string backslashes = encrypted;
  std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
  struct Case {
    const char* what;
    std::string second;
  };
  const Case cases[] = {
      {"the same path twice", encrypted},
      {"another spelling of its name", upper},
      {"backslashes for slashes", backslashes},
      {"a hard link to it", dir / "link.jpg"},
  };
  // Comparing path text would not catch the upper-case name or the hard link, which differ as
  // strings yet reach the same file.
  for (const Case& c : cases) EXPECT_FALSE(DeriveKeyFromPair(encrypted, c.second)) << c.what;
  EXPECT_EQ(DeriveKeyFromPair(encrypted, dir / "photo.jpg"), kKey);
}

TEST(KeyDerivationOnWindows, AFileAnotherProcessHoldsWithShareModeZeroYieldsNoKey) {
  TempDir dir;
  const std::string data = Bytes(2000);
  WriteFile(dir / "photo.jpg.zonk", Xor(data));
  WriteFile(dir / "photo.jpg", data);
  for (const char* held : {"photo.jpg.zonk", "photo.jpg"}) {
    // Scoped to one pass, so each half is tested held by itself and both are free for the final
    // check.
    HeldByProcess holder(dir / held, GENERIC_READ, 0);
    EXPECT_FALSE(DeriveKeyFromPair(dir / "photo.jpg.zonk", dir / "photo.jpg")) << held;
  }
  EXPECT_EQ(DeriveKeyFromPair(dir / "photo.jpg.zonk", dir / "photo.jpg"), kKey);
}

}  // namespace
