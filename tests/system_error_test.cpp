// The reasons the program names by itself read as the system says them on every system: each
// text is that system's own for what it means (no POSIX number read as a Win32 code).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/system_error.h"
#include "run/log_file.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text;
}

bool SaysOneOf(const std::string& reason, const std::vector<std::string>& words) {
  const std::string lower = Lower(reason);
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return lower.find(w) != std::string::npos; });
}

TEST(SystemError, NamedReasonsSayWhatTheyMean) {
  struct Case {
    const char* what;
    platform::SystemError error;
    std::vector<std::string> words;  // the text holds one of these (POSIX, Windows, Wine)
  };
  const Case cases[] = {
      {"not found", platform::SystemError::NotFound(), {"no such file", "not found", "cannot find"}},
      {"a folder", platform::SystemError::IsAFolder(), {"is a directory", "directory"}},
      {"access denied", platform::SystemError::AccessDenied(), {"permission denied", "access denied", "access is denied"}},
      {"no space", platform::SystemError::NoSpace(), {"no space", "not enough space", "disk full", "disk is full"}},
      {"i/o error", platform::SystemError::InputOutput(), {"input/output", "i/o"}},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    const std::string reason = c.error.Reason();
    EXPECT_TRUE(SaysOneOf(reason, c.words)) << c.what << ": " << reason;
    texts.push_back(reason);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

// NotFound is the system's own reason for a missing file, not only a text like it.
TEST(SystemError, NotFoundIsWhatTheSystemAnswersForAMissingFile) {
  TempDir dir;
  auto missing = platform::Folder::Open(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().code, platform::SystemError::NotFound().code);
}

// Where the output target finds the failure itself, its message carries the named reason.
TEST(SystemError, TheLogFileTargetGivesTheNamedReasons) {
  TempDir dir;
  MakeDirs(dir / "folder");
  const auto unnamed = SaveLogFile("", {"x"});
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.Error().text, "Cannot create file \"\". " + platform::SystemError::NotFound().Reason());
  const auto on_folder = SaveLogFile(dir / "folder", {"x"});
  ASSERT_FALSE(on_folder);
  EXPECT_EQ(on_folder.Error().text,
            "Cannot create file \"" + dir / "folder" + "\". " + platform::SystemError::IsAFolder().Reason());
}

}  // namespace
