// Reading a file's two ends (engine/file_head.h, platform File::ReadAt) against files read whole
// by the standard library: Debian's real files, and made ones at the sizes where head and tail
// meet.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/file_head.h"
#include "tests/real_files.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Reads a file whole through std::ifstream and again through ReadFileEnds, and demands the same
// bytes at both ends. ExpectEnds makes the comparison; two tests feed it made files around the
// limits and files of the system. The last test calls ReadFileEnds directly, with sizes that are
// too large and with the read position moved. Whole opens in binary mode because a text stream on
// Windows would change line ends.
std::vector<std::uint8_t> Whole(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ends as the contract states them, from the whole content.
void ExpectEnds(const std::string& path, std::size_t head_limit, std::size_t tail_limit) {
  const std::vector<std::uint8_t> whole = Whole(path);
  platform::FileStatus status;
  auto file = platform::OpenExclusiveForReading(path, &status);
  ASSERT_TRUE(file) << path;
  // The stated size places the tail, so the checks below mean nothing unless it equals the length
  // read.
  ASSERT_EQ(status.size, whole.size()) << path;
  const auto ends = ReadFileEnds(*file, status.size, head_limit, tail_limit);
  ASSERT_TRUE(ends) << path;
  const std::size_t head = std::min(whole.size(), head_limit);
  // The tail takes only what the head left, so the two never overlap. With limits 100 and 50, 101
  // bytes give 100 and 1, 150 bytes give 100 and 50, and 151 bytes leave the byte at offset 100 in
  // neither.
  const std::size_t tail = std::min(whole.size() - head, tail_limit);
  EXPECT_EQ(ends->head, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(head))) << path;
  EXPECT_EQ(ends->tail, std::vector<std::uint8_t>(whole.end() - static_cast<std::ptrdiff_t>(tail), whole.end())) << path;
  EXPECT_EQ(ends->size, whole.size());
  // Positioned reads leave the position at the start.
  std::uint8_t first = 0;
  const std::int64_t got = file->Read(&first, 1);
  if (!whole.empty()) {
    ASSERT_EQ(got, 1) << path;
    EXPECT_EQ(first, whole[0]) << path;
  } else {
    EXPECT_EQ(got, 0) << path;
  }
}

TEST(FileEnds, HeadAndTailAreTheFilesOwnBytesAtEverySize) {
  TempDir dir;
  // Either side of both meeting points: the head fills at 100, the tail at 150.
  for (const std::size_t size : {0u, 1u, 99u, 100u, 101u, 149u, 150u, 151u, 5000u}) {
    const std::string path = dir / ("f" + std::to_string(size));
    WriteFile(path, Bytes(size, static_cast<unsigned>(size + 3)));
    ExpectEnds(path, 100, 50);
  }
}

TEST(FileEnds, RealFilesGiveTheirOwnEnds) {
  std::size_t read = 0;
  for (const std::string_view extension : RealFileExtensions()) {
    for (const auto& path : RealFiles(extension, 6)) {
      if (path.extension() == ".gz" && extension != "gz") continue;  // read as stored, not inflated
      ExpectEnds(path.string(), 2048, 4096);
      ++read;
    }
  }
  // Without this a system with no such files would pass with nothing compared.
  if (read == 0) GTEST_SKIP() << "none of Debian's files are on this system";
}

TEST(FileEnds, AFileShorterThanItsSizeSaidGivesNoEndsAndThePositionDoesNotMatter) {
  TempDir dir;
  const std::string path = dir / "shrunk";
  const std::string content = Bytes(300);
  WriteFile(path, content);
  auto file = platform::OpenExclusiveForReading(path);
  ASSERT_TRUE(file);
  EXPECT_FALSE(ReadFileEnds(*file, 1000, 100, 100));
  // Too large by one byte is enough: the tail would span offsets 201 to 300, but the last byte is
  // at 299. The answer is no ends at all, not a shortened tail.
  EXPECT_FALSE(ReadFileEnds(*file, 301, 100, 100));
  std::uint8_t skipped[40];
  // Moves the position to 40; the head must still start at offset 0 and the tail at 300 - 100 =
  // 200.
  ASSERT_EQ(file->Read(skipped, sizeof skipped), 40);
  const auto ends = ReadFileEnds(*file, 300, 100, 100);
  ASSERT_TRUE(ends);
  EXPECT_EQ(std::string(ends->head.begin(), ends->head.end()), content.substr(0, 100));
  EXPECT_EQ(std::string(ends->tail.begin(), ends->tail.end()), content.substr(200));
}

}  // namespace
