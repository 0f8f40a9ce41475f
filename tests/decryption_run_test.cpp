// The walk over the object list: order, what is taken, abort points and the closing line (the
// cases that need one system's own means are in decryption_run_posix_test.cpp and _win32_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "run/decryption_run.h"
#include "tests/queued_hand_over.h"
#include "tests/walk_fixture.h"

namespace {

using namespace testing_support;

TEST_F(Walk, AnEmptyListLogsOnlyFinished) { EXPECT_EQ(Run({}), (Lines{"Finished!"})); }

TEST_F(Walk, BlankAndMissingEntriesAreSkippedSilently) {
  EXPECT_EQ(Run({"", "   ", "\t", dir / "missing", dir / "missing.zonk"}), (Lines{"Finished!"}));
}

TEST_F(Walk, AListedFileComesBeforeTheFolderBelowIt) {
  Encrypt("first.zonk");
  Encrypt("folder/inner.zonk");
  Run({dir / "first.zonk", dir / "folder"});
  EXPECT_EQ(Outline(), (Lines{"Encrypted file: " + dir / "first.zonk", "enter " + dir / "folder/",
                              "Encrypted file: " + dir / "folder/inner.zonk", "Finished!"}));
  EXPECT_EQ(ReadFile(dir / "folder/inner"), "data");
}

TEST_F(Walk, GoesDepthFirstInTheOrderTheFileSystemListsEntries) {
  Encrypt("top/a.zonk");
  Encrypt("top/sub/c.zonk");
  Encrypt("top/z.zonk");
  const std::string top = dir / "top";
  Lines expected = {"enter " + top + Sep()};
  for (const std::string& name : ListingOf(top)) {
    if (name == "sub") {
      expected.push_back("enter " + top + Native("/sub/"));
      expected.push_back("Encrypted file: " + top + Native("/sub/c.zonk"));
    } else {
      expected.push_back("Encrypted file: " + top + Sep() + name);
    }
  }
  expected.push_back("Finished!");
  Run({top});
  EXPECT_EQ(Outline(), expected);
}

// With several files at once the walk runs ahead of the files in work; the folder named must not:
// it is the folder of the file whose lines came last, or one entered once every file walked
// before it has its lines.
TEST_F(Walk, WithSeveralJobsTheFolderNamedIsNeverAheadOfTheLog) {
  for (const char* folder : {"top", "top/one", "top/one/deep", "top/two", "top/three"}) {
    for (int file = 0; file < 6; ++file) Encrypt(std::string(folder) + "/" + std::to_string(file) + ".zonk");
  }
  Encrypt("listed.zonk");
  const Lines objects = {dir / "top", dir / "listed.zonk"};
  Run(objects);
  const Lines walk_order = Outline();  // one file at a time: the order the walk met everything
  for (int round = 0; round < 20; ++round) {
    events.clear();
    TDecryptionRun run(decrypter, abort, hooks);
    run.SetJobs(4);
    run.DecryptObjects(objects);
    const Lines outline = Outline();
    std::string named;
    std::size_t files_logged = 0;
    for (const std::string& event : outline) {
      if (event.rfind("enter ", 0) == 0) {
        named = event.substr(6);
        // Every file the walk met before entering this folder has its lines already.
        const auto entered = std::find(walk_order.begin(), walk_order.end(), event);
        ASSERT_NE(entered, walk_order.end()) << event;
        const auto files_before = std::count_if(walk_order.begin(), entered, [](const std::string& line) {
          return line.rfind("Encrypted file: ", 0) == 0;
        });
        EXPECT_GE(files_logged, static_cast<std::size_t>(files_before)) << event << " in round " << round;
      } else if (event.rfind("Encrypted file: ", 0) == 0) {
        ++files_logged;
        const std::string file = event.substr(16);
        if (file == dir / "listed.zonk") continue;  // a listed file leaves the folder named
        EXPECT_EQ(file.substr(0, file.find_last_of(Sep()) + 1), named) << "round " << round;
      }
    }
  }
}

TEST_F(Walk, TakesHiddenFilesAndWalksFoldersNamedLikeEncryptedFiles) {
  Encrypt(".hidden.zonk");
  Encrypt("photos.zonk/inside.jpg.zonk");
  WriteFile(dir / "other.txt", "plain");
  Run({dir.path()});
  EXPECT_EQ(ReadFile(dir / ".hidden"), "data");
  EXPECT_EQ(ReadFile(dir / "photos.zonk/inside.jpg"), "data");
  for (const std::string& event : events) EXPECT_NE(event, "Encrypted file: " + dir / "photos.zonk");
  EXPECT_EQ(ReadFile(dir / "other.txt"), "plain");
}

TEST_F(Walk, AFolderListedTwiceIsWalkedTwice) {
  Encrypt("f/a.zonk");
  Run({dir / "f", dir / "f/"});
  EXPECT_EQ(Outline(), (Lines{"enter " + dir / "f/", "Encrypted file: " + dir / "f/a.zonk", "enter " + dir / "f/",
                              "Encrypted file: " + dir / "f/a.zonk", "Finished!"}));
}

TEST_F(Walk, EveryDirectoryEntryGetsAnEventPass) {
  Encrypt("a.zonk");
  WriteFile(dir / "b.txt", "");
  MakeDirs(dir / "sub");
  Run({dir.path()});
  // a.zonk, its output a, b.txt and sub may all be listed; "." and ".." of both folders too
  // where the system lists them.
  const auto entries = static_cast<int>(ListingOf(dir.path()).size());
  EXPECT_GE(event_passes, 3 + 2 * kDotEntriesListed);
  EXPECT_LE(event_passes, entries + 2 * kDotEntriesListed);
}

TEST_F(Walk, AnAbortBeforeTheRunStartsNoEntry) {
  Encrypt("a.zonk");
  abort.Set();
  EXPECT_EQ(Run({dir / "a.zonk", dir.path()}), (Lines{"Finished!"}));
}

TEST_F(Walk, AnAbortDuringAFileFinishesItAndStartsNoOther) {
  for (const char* name : {"f/1.zonk", "f/2.zonk", "f/3.zonk", "g/4.zonk"}) Encrypt(name);
  TDecrypterClass aborting(
      [this](const std::string& line) {
        events.push_back(line);
        if (line.rfind("Encrypted file: ", 0) == 0) abort.Set();
      },
      kKey);
  TDecryptionRun run(aborting, abort, hooks);
  run.DecryptObjects({dir / "f", dir / "g"});
  const Lines outline = Outline();
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0], "enter " + dir / "f/");
  EXPECT_EQ(events.back(), "Finished!");
  // The file that was started is complete.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Status: Successfully processed!"), 1);
}

TEST_F(Walk, AnAbortOnEnteringAFolderHandlesNoneOfItsEntries) {
  Encrypt("top/sub/inner.zonk");
  Encrypt("top/sub/more/deeper.zonk");
  hooks.FolderEntered = [this](const std::string& folder) {
    events.push_back("enter " + folder);
    if (folder.ends_with(Native("/sub/"))) abort.Set();
  };
  Run({dir / "top", dir / "next"});
  EXPECT_EQ(Outline(), (Lines{"enter " + dir / "top/", "enter " + dir / "top/sub/", "Finished!"}));
}

TEST_F(Walk, OnAWorkerEveryHandOverRunsOnTheMainThread) {
  for (int i = 0; i < 20; ++i) Encrypt("tree/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".zonk");
  QueuedHandOver hand_over;
  TMainThread main_thread(&hand_over);
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> off_main{false};
  const auto on_main = [&] {
    if (std::this_thread::get_id() != main_id) off_main = true;
  };
  Lines lines;
  TDecrypterClass threaded(
      [&](const std::string& line) {
        on_main();
        lines.push_back(line);
      },
      kKey, TKeyOrigin::Pair, &main_thread);
  TRunHooks worker_hooks;
  worker_hooks.FolderEntered = [&](const std::string&) { on_main(); };
  worker_hooks.EventPass = on_main;
  worker_hooks.FinishLog = [&](const std::string& line) {
    on_main();
    lines.push_back(line);
  };
  std::atomic<bool> done{false};
  std::thread worker([&] {
    TDecryptionRun(threaded, abort, worker_hooks).DecryptObjects({dir / "tree"});
    done = true;
  });
  hand_over.ServeUntil([&] { return done.load(); });
  worker.join();
  EXPECT_FALSE(off_main);
  EXPECT_EQ(lines.size(), 20u * 4 + 1);
  EXPECT_EQ(lines.back(), "Finished!");
}

}  // namespace
