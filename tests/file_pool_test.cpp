// Several files restored at once: what the run shows (log lines, results, deletions) is exactly
// what one worker shows, in the walk's order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run/decryption_run.h"
#include "run/file_pool.h"
#include "run/outputs_made.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

// "prefix" + number + "suffix", built by appending (GCC 12 at -O3 warns falsely about a literal
// joined to a std::string).
std::string Numbered(const char* prefix, int number, const char* suffix) {
  std::string text(prefix);
  text.append(std::to_string(number)).append(suffix);
  return text;
}

std::string Join(const std::string& folder, std::initializer_list<const char*> parts) {
  std::filesystem::path path = PathOf(folder);
  for (const char* part : parts) path /= part;
  return TextOf(path);
}

// What a run shows: its log, and the results in the order FileProcessed received them.
struct Seen {
  Lines log;
  std::vector<std::pair<std::string, TFileOutcome>> results;
  std::vector<std::string> deleted;
  bool operator==(const Seen&) const = default;
};

class Pool : public ::testing::Test {
 protected:
  Seen Run(std::size_t jobs, TDecrypterClass& decrypter, const Lines& objects, const TAbortRequest& abort = {}) {
    Seen seen;
    TRunHooks hooks;
    hooks.FinishLog = [&](const std::string& line) { seen.log.push_back(line); };
    hooks.FileProcessed = [&](const std::string& file, const TFileResult& result) {
      seen.results.emplace_back(file, result.outcome);
      if (result.outcome == TFileOutcome::DecryptedAndDeleted) seen.deleted.push_back(file);
    };
    log_ = &seen.log;
    TDecryptionRun run(decrypter, abort, hooks);
    run.SetJobs(jobs);
    EXPECT_EQ(run.DecryptObjects(objects), 0);
    log_ = nullptr;
    return seen;
  }
  TLogFunction LogFunction() {
    return [this](const std::string& line) {
      if (log_ != nullptr) log_->push_back(line);
    };
  }

  // Files of many kinds and sizes in nested folders, made anew for every run.
  void MakeMixedTree() {
    ClearFolder(dir.path());
    const std::string deep = Join(dir.path(), {"a", "b", "c"});
    MakeDirs(deep);
    MakeDirs(Join(dir.path(), {"folder.zonk"}));
    WriteFile(Join(dir.path(), {"empty.bin.zonk"}), "");
    WriteFile(Join(dir.path(), {"one.zonk"}), Xor("x"));
    WriteFile(Join(dir.path(), {"chunks.bin.zonk"}), Xor(Bytes(3 * (512 << 10) + 13, 2)));
    WriteFile(Join(dir.path(), {"photo.png.zonk"}), Xor(PngLike()));
    WriteFile(Join(dir.path(), {"plain.txt"}), "not encrypted");
    // Two encrypted files with one output name, and an output name that is an encrypted file's.
    WriteFile(Join(dir.path(), {"same.zonk"}), Xor("first"));
    WriteFile(Join(dir.path(), {"same.ZONK"}), Xor("second"));
    WriteFile(Join(dir.path(), {"twice.zonk.zonk"}), Xor(Xor("twice")));
    WriteFile(Join(dir.path(), {"twice.zonk"}), Xor("once"));
    // An existing read-only output: not replaced.
    WriteFile(Join(dir.path(), {"locked.zonk"}), Xor("locked"));
    WriteFile(Join(dir.path(), {"locked"}), "keep me");
    MakeReadOnly(Join(dir.path(), {"locked"}));
    for (int i = 0; i < 40; ++i) {
      const std::string name = Numbered("f", i, ".dat.zonk");
      WriteFile(Join(deep, {name.c_str()}), Xor(Bytes(static_cast<std::size_t>(i) * 997, static_cast<unsigned>(i))));
    }
    WriteFile(Join(dir.path(), {"folder.zonk", "inside.zonk"}), Xor("inside"));
  }

  // Every file of the tree below `dir` with its content, to compare what two runs left.
  std::map<std::string, std::string> Contents(const std::string& folder) const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(folder))) {
      if (entry.is_regular_file()) found[TextOf(entry.path())] = ReadFile(TextOf(entry.path()));
    }
    return found;
  }

  void CheckMismatchStopsLaterDeletions(int folders);

  TempDir dir;
  Lines* log_ = nullptr;
};

TEST_F(Pool, SeveralWorkersLogAndLeaveExactlyWhatOneWorkerDoes) {
  for (const bool keep : {true, false}) {
    TDecrypterClass decrypter(LogFunction(), kKey);
    decrypter.GetKeepEncryptedFiles().SetEnabledStatus(keep);
    MakeMixedTree();
    const Seen one = Run(1, decrypter, {Join(dir.path(), {"one.zonk"}), dir.path()});
    const auto left_by_one = Contents(dir.path());
    for (const std::size_t jobs : {std::size_t{2}, std::size_t{8}, TDecryptionRun::kJobsPerVolume}) {
      MakeMixedTree();
      const Seen many = Run(jobs, decrypter, {Join(dir.path(), {"one.zonk"}), dir.path()});
      EXPECT_EQ(many.log, one.log) << jobs << " workers, keep " << keep;
      EXPECT_EQ(many.results, one.results) << jobs << " workers, keep " << keep;
      EXPECT_EQ(Contents(dir.path()), left_by_one) << jobs << " workers, keep " << keep;
    }
    EXPECT_GE(one.results.size(), 48u);
    EXPECT_EQ(one.log.back(), "Finished!");
  }
}

// With a key no pair proved, the first mismatch in walk order stops every deletion after it,
// even where a later file's output was verified before the mismatch was found.
// The files in one folder, or in three (the later folders' files then start while the mismatch
// in the middle one is still being read).
TEST_F(Pool, AfterAMismatchWithAnUnprovenKeyNoLaterFileInWalkOrderIsDeleted) {
  for (const int folders : {1, 3}) {
    SCOPED_TRACE(std::to_string(folders) + " folders");
    CheckMismatchStopsLaterDeletions(folders);
  }
}

void Pool::CheckMismatchStopsLaterDeletions(int folders) {
  const auto make = [&] {
    ClearFolder(dir.path());
    for (int i = 0; i < 30; ++i) {
      const std::string name = Numbered("p", i, ".png.zonk");
      const std::string folder = folders == 1 ? dir.path() : Join(dir.path(), {Numbered("s", i / 10, "").c_str()});
      MakeDirs(folder);
      // One large file that is no PNG at all, among small ones that are: the mismatch takes
      // longest to find.
      WriteFile(Join(folder, {name.c_str()}),
                i == 12 ? Xor(Bytes(4 << 20, 9)) : Xor(PngLike(2000, static_cast<unsigned>(i + 1))));
    }
  };
  make();
  const Lines listing = NamesIn(dir.path());
  TDecrypterClass one_worker(LogFunction(), kKey, TKeyOrigin::GivenKey);
  one_worker.GetKeepEncryptedFiles().SetEnabledStatus(false);
  const Seen one = Run(1, one_worker, {dir.path()});
  ASSERT_FALSE(one.deleted.empty()) << "the files before the mismatch are deleted";
  ASSERT_LT(one.deleted.size(), 29u) << "the files after the mismatch are kept";
  for (const std::size_t jobs : {4u, 8u}) {
    make();
    ASSERT_EQ(NamesIn(dir.path()), listing);
    TDecrypterClass decrypter(LogFunction(), kKey, TKeyOrigin::GivenKey);
    decrypter.GetKeepEncryptedFiles().SetEnabledStatus(false);
    const Seen many = Run(jobs, decrypter, {dir.path()});
    EXPECT_EQ(many.deleted, one.deleted) << jobs << " workers";
    EXPECT_EQ(many.log, one.log) << jobs << " workers";
  }
}

// An abort lets the files begun finish and starts none after them: what is logged is a prefix of
// the walk, every block complete, and no file after it has an output.
TEST_F(Pool, AnAbortFinishesTheFilesBegunAndStartsNoOther) {
  for (int i = 0; i < 60; ++i) WriteFile(dir / (Numbered("g", i, ".zonk")), Xor(Bytes(50000)));
  TDecrypterClass decrypter(LogFunction(), kKey);
  TAbortRequest abort;
  Seen seen;
  TRunHooks hooks;
  hooks.FinishLog = [&](const std::string& line) { seen.log.push_back(line); };
  hooks.FileProcessed = [&](const std::string& file, const TFileResult& result) {
    seen.results.emplace_back(file, result.outcome);
    if (seen.results.size() == 3) abort.Set();
  };
  log_ = &seen.log;
  TDecryptionRun run(decrypter, abort, hooks);
  run.SetJobs(4);
  run.DecryptObjects({dir.path()});
  log_ = nullptr;

  ASSERT_GE(seen.results.size(), 3u);
  EXPECT_LT(seen.results.size(), 60u);
  EXPECT_EQ(seen.log.back(), "Finished!");
  // Four lines per file (encrypted, decrypted, status, empty), in the order the results came.
  ASSERT_EQ(seen.log.size(), seen.results.size() * 4 + 1);
  for (std::size_t i = 0; i < seen.results.size(); ++i) {
    EXPECT_EQ(seen.log[i * 4], "Encrypted file: " + seen.results[i].first);
    EXPECT_EQ(seen.results[i].second, TFileOutcome::Decrypted);
  }
  std::size_t outputs = 0;
  for (const std::string& name : NamesIn(dir.path())) outputs += name.find(".zonk") == std::string::npos && name != "." && name != "..";
  EXPECT_EQ(outputs, seen.results.size()) << "no file was restored without being logged";
}

// Jobs that name one file, in any case of its ASCII letters, never run at once; the rest do.
TEST(FilePool, JobsThatShareAFileNeverOverlapAndOthersDo) {
  TAbortRequest abort;
  std::atomic<int> running_shared{0};
  std::atomic<int> most_shared{0};
  std::atomic<int> running_all{0};
  std::atomic<int> most_all{0};
  Lines order;
  {
    TFilePool pool(4, abort);
    for (int i = 0; i < 24; ++i) {
      const bool shared = i % 2 == 0;
      TFilePool::Job job;
      job.names = {shared ? (i % 4 == 0 ? "dir/Output" : "dir/oUTPUT") : Numbered("dir/own", i, "")};
      job.work = [&, shared](const TFileContext&) {
        const int all = ++running_all;
        int seen = most_all.load();
        while (all > seen && !most_all.compare_exchange_weak(seen, all)) {
        }
        if (shared) {
          const int now = ++running_shared;
          int most = most_shared.load();
          while (now > most && !most_shared.compare_exchange_weak(most, now)) {
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (shared) --running_shared;
        --running_all;
        return TFileResult{};
      };
      job.release = [&order, i](const Lines&, const TFileResult&) { order.push_back(std::to_string(i)); };
      pool.Submit(std::move(job));
    }
    pool.Drain();
  }
  EXPECT_EQ(most_shared.load(), 1);
  EXPECT_GT(most_all.load(), 1);
  Lines expected;
  for (int i = 0; i < 24; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(order, expected);
}

// While the first file of one folder is slow, the workers go on with the other folders' files
// (a file system makes one folder's new names wait for each other); release stays in order.
TEST(FilePool, AFolderOfSlowFilesDoesNotHoldTheWorkersFromTheNextFolders) {
  TAbortRequest abort;
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> groups_started;
  bool others_started = false;
  Lines order;
  {
    TFilePool pool(4, abort);
    for (int i = 0; i < 30; ++i) {
      TFilePool::Job job;
      job.group = Numbered("folder", i / 10, "");
      job.names = {Numbered("file", i, "")};
      job.work = [&, i, group = job.group](const TFileContext&) {
        std::unique_lock lock(mutex);
        groups_started.insert(group);
        changed.notify_all();
        // The first file waits (a while at most) for files of both later folders to have begun.
        if (i == 0) others_started = changed.wait_for(lock, std::chrono::seconds(20), [&] { return groups_started.size() == 3; });
        return TFileResult{};
      };
      job.release = [&order, i](const Lines&, const TFileResult&) { order.push_back(std::to_string(i)); };
      pool.Submit(std::move(job));
    }
    pool.Drain();
  }
  EXPECT_TRUE(others_started);
  Lines expected;
  for (int i = 0; i < 30; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(order, expected);
}

// Files of many folders that wait for the verdicts of all files before them (some sharing a file,
// so a job can be kept from starting while later ones run): every verdict is still reached in
// submission order, no more jobs run than workers, and the pool never stalls.
TEST(FilePool, VerdictsAreReachedInOrderWhateverOrderTheJobsStartIn) {
  struct Case {
    std::size_t workers;
    int folders;
  };
  for (const Case c : {Case{2, 1}, Case{2, 5}, Case{3, 7}, Case{8, 3}, Case{8, 40}}) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.folders) + " folders");
    TAbortRequest abort;
    std::mutex mutex;
    std::vector<int> verdicts;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    Lines order;
    {
      TFilePool pool(c.workers, abort);
      for (int i = 0; i < 300; ++i) {
        TFilePool::Job job;
        job.group = Numbered("folder", (i / 3) % c.folders, "");
        job.names = {Numbered("own", i, ""), i % 7 == 0 ? "Shared" : Numbered("out", i, "")};
        if (i % 11 == 0) job.names.push_back("sHARED");
        job.work = [&, i](const TFileContext& context) {
          const int now = ++running;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          if (i % 13 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          context.order.WaitForEarlierVerdicts();
          {
            const std::lock_guard lock(mutex);
            verdicts.push_back(i);
          }
          context.order.VerdictReached();
          --running;
          return TFileResult{};
        };
        job.release = [&order, i](const Lines&, const TFileResult&) { order.push_back(std::to_string(i)); };
        pool.Submit(std::move(job));
      }
      pool.Drain();
    }
    std::vector<int> expected_verdicts(300);
    Lines expected_order;
    for (int i = 0; i < 300; ++i) {
      expected_verdicts[static_cast<std::size_t>(i)] = i;
      expected_order.push_back(std::to_string(i));
    }
    EXPECT_EQ(verdicts, expected_verdicts);
    EXPECT_EQ(order, expected_order);
    EXPECT_LE(most.load(), static_cast<int>(c.workers));
  }
}

}  // namespace

namespace {

// True when a placement under `second` waits while one under `first` is held, both in one folder.
bool SecondWaitsForFirst(const std::string& first, const std::string& second) {
  const platform::FileIdentity folder{1, 2};
  TOutputsMade outputs;
  TPlacementHold held = outputs.HoldPlacements(folder, first);
  std::atomic<bool> placed{false};
  std::thread other([&] {
    const TPlacementHold hold = outputs.HoldPlacements(folder, second);
    placed = true;
  });
  // A lock of its own is taken at once; a shared one cannot be taken before `held` goes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (!placed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const bool waited = !placed;
  held = {};
  other.join();
  return waited;
}

}  // namespace

// Output names a file system may take for one another never place at the same time.
TEST(OutputsMade, NamesAFileSystemMayTakeForOneAnotherShareAPlacementLock) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"photo1.jpg", "PHOTO1.JPG"},           // case-blind file systems
      {"report 2", "report 2. "},             // trailing dots and spaces dropped (Windows)
      {"LONGNA~1.TXT", "longname 7.txt"},     // a short alias names another spelling
      {"a\xef\xbc\x91", "a1"},                // a full-width digit a normalisation turns into "1"
      {"caf\xc3\xa9", "cafe\xcc\x81"},        // composed and decomposed accents
      {"a1", "a\xef\xbc\x91"},                // the same, the ASCII name placing first
      {"readme", "READ~1"},                   // the alias placing second
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SecondWaitsForFirst(c.first, c.second)) << c.first << " / " << c.second;
  }
}
