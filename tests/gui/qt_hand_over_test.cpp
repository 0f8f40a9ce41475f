// The Qt main-thread hand-over: a real walk's log lines and status texts all run on the GUI
// thread while its event loop keeps going; blocks queued and blocks waited for run in the order
// handed over; a worker never gets further ahead than the limit; a failure of queued work
// reaches the worker. Only QtCore is used, so ThreadSanitizer sees nothing of Qt's painting
// thread pool.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run/decryption_run.h"
#include "tests/test_support.h"
#include "ui/qt_main_thread.h"

namespace {

using namespace testing_support;

TEST(QtHandOver, AWalkOnAWorkerLogsEverythingOnTheGuiThread) {
  TempDir dir;
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i) {
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict overlap inside <string> for
    // "literal" + std::string (GCC bug 105651).
    std::string folder = dir / "d";
    folder += std::to_string(i % 6);
    MakeDirs(folder);
    WriteFile(folder + "/f" + std::to_string(i) + ".zonk", Xor(Bytes(300)));
  }
  TQtMainThreadHandOver hand_over;
  TMainThread main_thread(&hand_over);

  const auto gui = std::this_thread::get_id();
  bool all_on_gui = true;
  std::vector<std::string> lines;
  int folders = 0;
  TDecrypterClass decrypter(
      [&](const std::string& line) {
        all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
        lines.push_back(line);
      },
      kKey, TKeyOrigin::Pair, &main_thread);
  TAbortRequest abort;
  TRunHooks hooks;
  hooks.FolderEntered = [&](const std::string&) {
    all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
    ++folders;
  };
  hooks.FinishLog = [&](const std::string& line) { lines.push_back(line); };

  std::atomic<bool> done{false};
  int ticks = 0;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    ++ticks;  // the event loop runs between blocks
    if (done.load()) QCoreApplication::quit();
  });
  poll.start();
  std::thread worker([&] {
    TDecryptionRun(decrypter, abort, hooks).DecryptObjects({dir.path()});
    done = true;
  });
  QCoreApplication::exec();
  worker.join();

  EXPECT_TRUE(all_on_gui);
  EXPECT_EQ(folders, 7);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kFiles) * 4 + 1);
  EXPECT_EQ(lines.back(), "Finished!");
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(ReadFile(dir / "d0/f0"), Bytes(300));
}

// Runs `work` on a worker thread, with main-thread blocks through `hand_over`, while the GUI
// thread runs its event loop, until the worker is done.
void OnAWorker(TQtMainThreadHandOver& hand_over, const std::function<void(TMainThread&)>& work) {
  TMainThread main_thread(&hand_over);
  std::atomic<bool> done{false};
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done.load()) QCoreApplication::quit();
  });
  poll.start();
  std::thread worker([&] {
    work(main_thread);
    done = true;
  });
  QCoreApplication::exec();
  worker.join();
}

TEST(QtHandOver, QueuedAndWaitedForBlocksRunInTheOrderHandedOver) {
  TQtMainThreadHandOver hand_over;
  const auto gui = std::this_thread::get_id();
  std::vector<int> ran;
  bool all_on_gui = true;
  std::vector<int> early_returns;  // waited-for blocks that returned before the blocks before them ran
  OnAWorker(hand_over, [&](TMainThread& main_thread) {
    for (int i = 0; i < 3000; ++i) {
      auto record = [&, i] {
        all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
        ran.push_back(i);
      };
      if (i % 250 == 249) {
        main_thread.RunBlock(record);
        if (ran.size() != static_cast<std::size_t>(i) + 1) early_returns.push_back(i);
      } else {
        main_thread.QueueBlock(record);
      }
    }
    main_thread.RunBlock([] {});
  });
  EXPECT_TRUE(all_on_gui);
  EXPECT_TRUE(early_returns.empty());
  ASSERT_EQ(ran.size(), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(QtHandOver, AWorkerGetsNoFurtherAheadThanTheLimit) {
  for (const std::size_t limit : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
    TQtMainThreadHandOver hand_over(limit);
    std::atomic<std::size_t> ran{0};
    std::size_t furthest_ahead = 0;
    OnAWorker(hand_over, [&](TMainThread& main_thread) {
      for (std::size_t queued = 1; queued <= 500; ++queued) {
        main_thread.QueueBlock([&] { ran.fetch_add(1); });
        furthest_ahead = std::max(furthest_ahead, queued - ran.load());
      }
      main_thread.RunBlock([] {});
    });
    // Up to `limit` waiting, and one more the GUI thread has taken and is running.
    EXPECT_LE(furthest_ahead, limit + 1) << limit;
    EXPECT_EQ(ran.load(), 500u) << limit;
  }
}

TEST(QtHandOver, AFailureOfQueuedWorkReachesTheWorkersNextHandOver) {
  TQtMainThreadHandOver hand_over;
  std::string caught;
  bool passed_on_again = false;
  OnAWorker(hand_over, [&](TMainThread& main_thread) {
    try {
      // Passed on by the call that queued it, if it has already run by then, or by the next.
      main_thread.QueueBlock([] { throw std::runtime_error("queued work failed"); });
      main_thread.RunBlock([] {});
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    try {
      main_thread.RunBlock([] {});
    } catch (const std::runtime_error&) {
      passed_on_again = true;
    }
  });
  EXPECT_EQ(caught, "queued work failed");
  EXPECT_FALSE(passed_on_again);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
