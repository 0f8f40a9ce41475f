// A run's progress figures: the totals of the counting walk ("at least" until it ends, then
// exact), bytes that move within a file as it is written, and the texts the front ends show.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/io_buffer.h"
#include "run/counting_walk.h"
#include "run/decryption_run.h"
#include "run/run_progress.h"
#include "tests/gated_disk.h"
#include "tests/test_support.h"

namespace testing_support {
namespace {

TEST(ProgressFigures, TotalsShareAndTimeLeftFollowTheCounts) {
  struct Case {
    const char* what;
    TProgressCounts counts;
    double seconds;
    std::uint64_t files_total, bytes_total;
    double share;
    std::optional<double> seconds_left;
  };
  const Case cases[] = {
      {"still counting: at least what was counted, no time left yet", {1, 100, 5, 1000, false, 1}, 10, 5, 1000, 0.1,
       std::nullopt},
      {"counted: time left from the speed", {1, 100, 5, 1000, true, 1}, 10, 5, 1000, 0.1, 90.0},
      {"the run is ahead of the count: the total is what is done", {8, 900, 5, 500, false, 0}, 10, 8, 900, 1.0,
       std::nullopt},
      {"a tree that grew after it was counted", {8, 900, 5, 500, true, 0}, 10, 8, 900, 1.0, 0.0},
      {"files that hold no bytes go by files", {2, 0, 4, 0, true, 0}, 10, 4, 0, 0.5, 10.0},
      {"everything done", {4, 400, 4, 400, true, 0}, 3, 4, 400, 1.0, 0.0},
      {"too early for a speed", {0, 10, 4, 400, true, 1}, 0.1, 4, 400, 0.025, std::nullopt},
      {"nothing to do", {0, 0, 0, 0, true, 0}, 1, 0, 0, 1.0, 0.0},
      {"nothing found yet", {0, 0, 0, 0, false, 0}, 1, 0, 0, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    const TProgressFigures figures = FiguresOf(c.counts, c.seconds);
    EXPECT_EQ(figures.files_total, c.files_total) << c.what;
    EXPECT_EQ(figures.bytes_total, c.bytes_total) << c.what;
    EXPECT_EQ(figures.total_exact, c.counts.counting_done) << c.what;
    EXPECT_DOUBLE_EQ(figures.share, c.share) << c.what;
    ASSERT_EQ(figures.seconds_left.has_value(), c.seconds_left.has_value()) << c.what;
    if (c.seconds_left) {
      EXPECT_NEAR(*figures.seconds_left, *c.seconds_left, 1e-9) << c.what;
    }
  }
}

TEST(ProgressFigures, TextsSayAtLeastUntilTheTotalIsExact) {
  TProgressFigures counting = FiguresOf({3, 1536, 40, 3u << 30, false, 2}, 2);
  EXPECT_EQ(FilesText(counting), "3 of at least 40 files");
  EXPECT_EQ(BytesText(counting), "1.5 KiB of at least 3.0 GiB");
  EXPECT_EQ(TimeLeftText(counting), "still counting");
  EXPECT_EQ(SpeedText(counting), "768 B/s");
  const TProgressFigures exact = FiguresOf({1, 1, 1, 1, true, 0}, 1);
  EXPECT_EQ(FilesText(exact), "1 of 1 file");
  EXPECT_EQ(ShareText(exact), "100%");
  // 99.9% is not yet done.
  EXPECT_EQ(ShareText(FiguresOf({0, 999, 1, 1000, true, 1}, 1)), "99%");

  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {Case{0.2, "1 s left"}, Case{59, "59 s left"}, Case{60, "1 min 00 s left"},
                        Case{125, "2 min 05 s left"}, Case{3600 + 180 + 59, "1 h 03 min left"}}) {
    TProgressFigures figures = exact;
    figures.seconds_left = c.seconds;
    EXPECT_EQ(TimeLeftText(figures), c.text);
  }
  for (const auto& [bytes, text] : {std::pair<std::uint64_t, const char*>{0, "0 B"}, {1023, "1023 B"},
                                    {1024, "1.0 KiB"}, {20u << 20, "20.0 MiB"}, {std::uint64_t{5} << 40, "5.0 TiB"}}) {
    EXPECT_EQ(SizeText(bytes), text);
  }
  EXPECT_EQ(FilesInWorkText(1), "the 1 file in work");
  EXPECT_EQ(FilesInWorkText(4), "the 4 files in work");
}

TEST(WorkCounters, BytesAdvanceWithinAFileAsItIsWritten) {
  TempDir dir;
  // Several chunks, so the file is written in steps.
  const std::size_t size = 3 * kIoChunk + 100;
  const std::string encrypted = dir / "big.zonk";
  WriteFile(encrypted, Xor(std::string(size, 'x')));
  WriteFile(dir / "kept.zonk", Xor("kept"));
  WriteFile(dir / "kept", "there");

  TDecrypterClass decrypter([](const std::string&) {}, kKey);
  GatedDisk disk(/*free=*/1);
  decrypter.UseDisk(disk);
  TWorkCounters counters;
  decrypter.CountWorkIn(&counters);

  std::thread worker([&] { decrypter.ProcessFile(encrypted); });
  disk.AwaitWaitingWrite();
  EXPECT_EQ(counters.files_in_work.load(), 1u);
  EXPECT_EQ(counters.bytes.load(), kIoChunk);  // the first chunk is written, the second waits
  disk.Open();
  worker.join();
  EXPECT_EQ(counters.files_in_work.load(), 0u);
  EXPECT_EQ(counters.bytes.load(), size);

  // A file not decrypted counts its whole size as met, once.
  decrypter.SetReplaceExistingOutputs(false);
  decrypter.ProcessFile(dir / "kept.zonk");
  EXPECT_EQ(counters.bytes.load(), size + 4);
  EXPECT_EQ(counters.files_in_work.load(), 0u);
}

TEST(CountingWalk, TheTotalOnlyGrowsAndIsExactOnceTheWalkEnds) {
  TempDir dir;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (int folder = 0; folder < 40; ++folder) {
    const std::string path = dir / ("f" + std::to_string(folder) + "/deeper");
    MakeDirs(path);
    for (int file = 0; file < 25; ++file) {
      const std::string content(static_cast<std::size_t>(folder * 25 + file), 'c');
      WriteFile(path + "/" + std::to_string(file) + ".zonk", content);
      WriteFile(path + "/" + std::to_string(file) + ".txt", "not taken");
      ++files;
      bytes += content.size();
    }
  }
  WriteFile(dir / "listed.zonk", "12345");
  const std::vector<std::string> objects = {dir / "listed.zonk", dir.path(), dir / "missing"};
  TAbortRequest abort;
  TCountingWalk walk(objects, abort);
  std::uint64_t last_files = 0;
  std::uint64_t last_bytes = 0;
  for (bool done = false; !done;) {
    done = walk.Done();
    const std::uint64_t now_files = walk.Files();
    const std::uint64_t now_bytes = walk.Bytes();
    EXPECT_GE(now_files, last_files);
    EXPECT_GE(now_bytes, last_bytes);
    last_files = now_files;
    last_bytes = now_bytes;
    std::this_thread::yield();
  }
  // The listed file twice: on its own and in the folder.
  EXPECT_EQ(walk.Files(), files + 2);
  EXPECT_EQ(walk.Bytes(), bytes + 10);
}

TEST(CountingWalk, AnAbortStopsItShortOfATotal) {
  TempDir dir;
  for (int file = 0; file < 50; ++file) WriteFile(dir / (std::to_string(file) + ".zonk"), "data");
  TAbortRequest abort;
  abort.Set();
  TCountingWalk walk({dir.path()}, abort);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(walk.Done());
  EXPECT_LE(walk.Files(), 1u);
}

TEST(RunProgress, ARunEndsWithEveryFileAndByteDoneOfAnExactTotal) {
  for (const std::size_t jobs : {std::size_t{1}, std::size_t{4}}) {
    TempDir dir;
    std::uint64_t bytes = 0;
    for (int folder = 0; folder < 3; ++folder) MakeDirs(dir / ("sub" + std::to_string(folder)));
    for (int file = 0; file < 30; ++file) {
      const std::string plain(static_cast<std::size_t>(file * 1000), 'p');
      WriteFile(dir / ("sub" + std::to_string(file % 3) + "/" + std::to_string(file) + ".zonk"), Xor(plain));
      bytes += plain.size();
    }
    TDecrypterClass decrypter([](const std::string&) {}, kKey);
    TAbortRequest abort;
    TRunProgress progress({dir.path()}, abort);
    decrypter.CountWorkIn(&progress.Work());
    TRunHooks hooks;
    hooks.FileProcessed = [&](const std::string&, const TFileResult&) { progress.FileDone(); };
    TDecryptionRun run(decrypter, abort, hooks);
    run.SetJobs(jobs);
    run.DecryptObjects({dir.path()});
    // The counting walk may still be on its way; it ends on its own.
    while (!progress.Figures().total_exact) std::this_thread::yield();
    const TProgressFigures figures = progress.Figures();
    EXPECT_EQ(figures.files_done, 30u) << jobs;
    EXPECT_EQ(figures.files_total, 30u) << jobs;
    EXPECT_EQ(figures.bytes_done, bytes) << jobs;
    EXPECT_EQ(figures.bytes_total, bytes) << jobs;
    EXPECT_EQ(figures.files_in_work, 0u) << jobs;
    EXPECT_DOUBLE_EQ(figures.share, 1.0) << jobs;
  }
}

}  // namespace
}  // namespace testing_support
