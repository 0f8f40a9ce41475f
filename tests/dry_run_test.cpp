// The dry run: which files of a tree it would decrypt, and which it leaves because their output
// name is taken, with nothing opened or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run/dry_run.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Builds a small tree, runs DryRun over it twice and compares three records: the paths handed to
// the callback, the files reported through FileProcessed and the returned count. With
// keep_existing off, the five encrypted files are all listed. With it on, the two whose output
// name is taken are reported as OutputExists instead. The second test sets the abort first and
// expects a count of 0.
TEST(DryRun, ListsWhatWouldBeDecryptedAndLeavesTakenOutputNamesOnlyWhenAsked) {
  TempDir dir;
  MakeDirs(dir / "tree/sub/out.zonk");  // a folder named like an encrypted file
  MakeDirs(dir / "tree/sub/folder");    // the output name of folder.zonk, taken by a folder
  const std::map<std::string, std::string> files = {
      {"tree/free.zonk", "x"},        {"tree/taken.zonk", "x"},       {"tree/taken", "kept"},
      {"tree/plain.txt", "x"},        {"tree/sub/folder.zonk", "x"}, {"tree/sub/inner.ZONK", "x"},
      {"tree/sub/out.zonk/in.zonk", "x"}};
  for (const auto& [name, content] : files) WriteFile(dir / name, content);
  // inner.ZONK needs the ending to count in upper case too, and in.zonk needs a folder with that
  // ending to be walked like another, not listed itself.
  const std::vector<std::string> free = {dir / "tree/free.zonk", dir / "tree/sub/inner.ZONK",
                                         dir / "tree/sub/out.zonk/in.zonk"};
  const std::vector<std::string> taken = {dir / "tree/sub/folder.zonk", dir / "tree/taken.zonk"};

  for (const bool keep_existing : {false, true}) {
    SCOPED_TRACE(keep_existing ? "outputs kept" : "outputs replaced");
    std::vector<std::string> would, left, processed;
    TRunHooks hooks;
    hooks.FileProcessed = [&](const std::string& file, const TFileResult& result) {
      processed.push_back(file);
      if (result.outcome == TFileOutcome::OutputExists) left.push_back(file);
    };
    TAbortRequest abort;
    const auto count = DryRun({dir / "tree"}, keep_existing, abort, hooks,
                              [&](const std::string& path) { would.push_back(path); });
    std::vector<std::string> expected_would = free;
    std::vector<std::string> expected_left;
    // A folder in the way counts like a file: folder.zonk is left together with taken.zonk, so 3
    // are listed and 2 left, against 5 and 0 in the other pass.
    if (keep_existing) {
      expected_left = taken;
    } else {
      expected_would.insert(expected_would.end(), taken.begin(), taken.end());
    }
    // The order of the walk is not part of this test, so both sides are sorted.
    std::sort(expected_would.begin(), expected_would.end());
    std::sort(would.begin(), would.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(would, expected_would);
    EXPECT_EQ(left, expected_left);
    EXPECT_EQ(count, expected_would.size());
    // Files left are reported too, so both passes give 3 + 2 = 5; plain.txt and taken lack the
    // ending and do not count.
    EXPECT_EQ(processed.size(), free.size() + taken.size());
  }
  for (const auto& [name, content] : files) EXPECT_EQ(ReadFile(dir / name), content) << name;
  EXPECT_FALSE(Exists(dir / "tree/free"));
}

TEST(DryRun, AnAbortBeforeTheStartTakesNoFile) {
  TempDir dir;
  WriteFile(dir / "a.zonk", "x");
  TAbortRequest abort;
  abort.Set();
  int seen = 0;
  EXPECT_EQ(DryRun({dir.path()}, false, abort, {}, [&](const std::string&) { ++seen; }), 0u);
  EXPECT_EQ(seen, 0);
}

}  // namespace
