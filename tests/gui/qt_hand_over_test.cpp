// The Qt main-thread hand-over carrying a real walk: every log line and status text of a worker
// runs on the GUI thread while the worker waits, and the GUI thread's event loop keeps going.
// Only QtCore is used, so ThreadSanitizer sees nothing of Qt's painting thread pool.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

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
  InstallMainThreadHandOver(&hand_over);

  const auto gui = std::this_thread::get_id();
  bool all_on_gui = true;
  std::vector<std::string> lines;
  int folders = 0;
  TDecrypterClass decrypter(
      [&](const std::string& line) {
        all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
        lines.push_back(line);
      },
      kKey);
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
  InstallMainThreadHandOver(nullptr);

  EXPECT_TRUE(all_on_gui);
  EXPECT_EQ(folders, 7);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kFiles) * 4 + 1);
  EXPECT_EQ(lines.back(), "Finished!");
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(ReadFile(dir / "d0/f0"), Bytes(300));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
