// Main-thread blocks: where the work runs, that the caller waits for it, nesting and errors.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/decrypter_class.h"
#include "engine/main_thread.h"
#include "tests/queued_hand_over.h"
#include "tests/test_support.h"

namespace {

// Nothing serves hand_over in this test, so the blocks given to main_thread must run directly on
// the calling thread; one that waited in the queue would never be run.
TEST(MainThreadBlock, RunsAtOnceWithoutAHandOverAndOnTheMainThread) {
  int runs = 0;
  TMainThread at_once;
  at_once.RunBlock([&] { ++runs; });
  at_once.QueueBlock([&] { ++runs; });
  QueuedHandOver hand_over;
  TMainThread main_thread(&hand_over);
  main_thread.RunBlock([&] {
    ++runs;
    main_thread.RunBlock([&] { ++runs; });  // blocks nest
  });
  // One from RunBlock and one from QueueBlock without a hand-over, then the outer and the nested
  // block: 1 + 1 + 2 = 4.
  EXPECT_EQ(runs, 4);
}

TEST(MainThreadBlock, AWorkerWaitsUntilTheMainThreadHasRunTheWork) {
  QueuedHandOver hand_over;
  TMainThread main_thread(&hand_over);
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> worker_done{false};
  std::thread::id ran_on;
  bool seen_after_return = false;
  std::thread worker([&] {
    // Lives on the worker's stack and is written by the block through a reference, so RunBlock may
    // return only once the block has finished.
    bool ran = false;
    main_thread.RunBlock([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
    seen_after_return = ran;
    worker_done = true;
  });
  // Serving comes before join: the worker is blocked in RunBlock until this thread runs its block,
  // so joining first would deadlock.
  hand_over.ServeUntil([&] { return worker_done.load(); });
  worker.join();
  EXPECT_EQ(ran_on, main_id);
  EXPECT_TRUE(seen_after_return);
}

TEST(MainThreadBlock, AnErrorInsideTheBlockPassesToTheWorker) {
  QueuedHandOver hand_over;
  TMainThread main_thread(&hand_over);
  std::atomic<bool> worker_done{false};
  std::string caught;
  std::thread worker([&] {
    try {
      main_thread.RunBlock([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    // Set after the catch, so ServeUntil also ends when the block threw.
    worker_done = true;
  });
  hand_over.ServeUntil([&] { return worker_done.load(); });
  worker.join();
  EXPECT_EQ(caught, "boom");
}

TEST(MainThreadBlock, TheDecrypterLogsOnTheMainThreadEvenFromAWorker) {
  QueuedHandOver hand_over;
  TMainThread main_thread(&hand_over);
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "a.zonk", testing_support::Xor("content"));
  const auto main_id = std::this_thread::get_id();
  std::vector<std::string> lines;
  bool all_on_main = true;
  TDecrypterClass decrypter(
      [&](const std::string& line) {
        // Once false it stays false, so a single line logged off the main thread fails the test.
        all_on_main = all_on_main && std::this_thread::get_id() == main_id;
        lines.push_back(line);
      },
      testing_support::kKey, TKeyOrigin::Pair, &main_thread);
  std::atomic<bool> worker_done{false};
  std::thread worker([&] {
    decrypter.ProcessFile(dir / "a.zonk");
    worker_done = true;
  });
  hand_over.ServeUntil([&] { return worker_done.load(); });
  worker.join();
  EXPECT_TRUE(all_on_main);
  // The encrypted name, the decrypted name, the status and the closing blank line; a deletion
  // would add a fifth.
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
