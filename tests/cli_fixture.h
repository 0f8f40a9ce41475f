// The command-line tests' common ground: a pair to learn the key from and a small tree to decrypt.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/cli_runner.h"
#include "tests/test_support.h"

namespace testing_support {

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string plain = Bytes(4096);
    MakeDirs(dir / "pair");
    MakeDirs(dir / "many");
    WriteFile(dir / "pair/original.doc", plain);
    WriteFile(dir / "pair/original.doc.zonk", Xor(plain));
    MakeDirs(dir / "tree/sub");
    WriteFile(dir / "tree/a.txt.zonk", Xor("alpha"));
    WriteFile(dir / "tree/sub/b.txt.zonk", Xor("beta"));
    WriteFile(dir / "tree/notes.txt", "plain");
  }
  // `count` encrypted files of `size` bytes in many/, for runs long enough to be stopped.
  void FillMany(int count, std::size_t size) {
    for (int i = 0; i < count; ++i) WriteFile(dir / ("many/f" + std::to_string(i) + ".zonk"), Xor(Bytes(size)));
  }
  TempDir dir;
  const std::string key = "3A9100FF5C17E468";
};

// A run stopped on request: the file being decrypted was finished, no other was started, and
// the log still ends as every run's does.
inline void ExpectStoppedAfterTheCurrentFile(const Outcome& run, std::size_t files) {
  EXPECT_EQ(run.exit_code, 130) << run.err;
  EXPECT_TRUE(run.out.ends_with("\n\nFinished!\n")) << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
  std::size_t started = 0;
  for (std::size_t at = run.out.find("Encrypted file: "); at != std::string::npos;
       at = run.out.find("Encrypted file: ", at + 1)) {
    ++started;
  }
  EXPECT_LT(started, files);
  EXPECT_EQ(started, static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '!')) - 1);
  EXPECT_EQ(run.out.find("could not be processed"), std::string::npos);
}

// The results log on standard output is part of the result: losing it stops the run, and the
// --log file `saved_log` is still complete.
inline void ExpectStoppedByALostStandardOutput(const Outcome& run, const std::string& saved_log,
                                               const std::string& many) {
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;  // key, the failure, the summary
  EXPECT_NE(run.err.find("cannot write the results log to standard output"), std::string::npos) << run.err;
  EXPECT_TRUE(saved_log.ends_with("\r\n\r\nFinished!\r\n"));
  EXPECT_LT(std::count(saved_log.begin(), saved_log.end(), '!'), 300 + 1);
  for (const auto& entry : std::filesystem::directory_iterator(std::u8string(many.begin(), many.end()))) {
    EXPECT_EQ(entry.path().filename().u8string().find(u8".part"), std::u8string::npos);
  }
}

}  // namespace testing_support
