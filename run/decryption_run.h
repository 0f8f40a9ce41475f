// One decryption run: the walk (run/tree_walk.h) over the object list and the folders below it,
// every file found whose name the decrypter accepts, and every listed file, handed to its
// ProcessFile, with the record of the outputs this run made so that none of them is replaced by a
// later file of the run. A file that has been started is finished first when the abort request
// is set. Every normal end logs "Finished!".
//
// The folder named by FolderEntered keeps in step with the log: with files in work it is named
// once the lines of every file walked before it have been handed on (and not at all when the run
// is stopped before any of its files), and a file's lines handed on name the file's folder.
//
// The hooks are how a front end watches. FolderEntered, EventPass and FinishLog run in
// main-thread blocks (FolderEntered in a queued one, FinishLog in one the run waits for) of the
// decrypter's main thread (TDecrypterClass::MainThread), where its log lines go, so that they
// keep their order with the lines; FileProcessed, FolderNotWalked and LinkNotFollowed on the
// walking thread.
//
// Each file goes to ProcessFile with its context: with one worker the decrypter's own (its lines
// logged as they come), with a pool the pool's (its lines kept and released in walk order).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "run/abort_request.h"
#include "run/file_pool.h"
#include "run/handle_shares.h"
#include "run/outputs_made.h"
#include "run/tree_walk.h"

struct TRunHooks {
  // The folder just entered, ending in "/" (shown as the status text).
  std::function<void(const std::string& folder)> FolderEntered;
  // After every directory entry: the window handles its pending events here.
  std::function<void()> EventPass;
  // After every file handed on, with its result (runs on the walking thread).
  std::function<void(const std::string& file, const TFileResult& result)> FileProcessed;
  // Where "Finished!" goes: the results log.
  TLogFunction FinishLog;
  // A folder, or the rest of one, that could not be walked, with the system's reason (runs on
  // the walking thread; the results log has no line for it).
  std::function<void(const std::string& folder, const std::string& reason)> FolderNotWalked;
  // A temporary that a run stopped hard left, removed (platform::RemoveLeftoverTemporary; on the
  // walking thread, in walk order; the results log has no line for it).
  std::function<void(const std::string& path)> TemporaryRemoved;
  // A list entry that is another user's symbolic link, not followed, and where it leads (runs on
  // the walking thread, once the entries before it are done).
  std::function<void(const std::string& entry, const std::string& target)> LinkNotFollowed;
};

class TDecryptionRun final : private TWalkVisitor {
 public:
  TDecryptionRun(TDecrypterClass& decrypter, const TAbortRequest& abort, TRunHooks hooks);
  ~TDecryptionRun() override;

  // How many files are restored at once (default 1: one after the other, as they are met);
  // kJobsPerVolume: as many as suit each volume the files are on (DefaultJobsFor). With more
  // than one, the files are handed to a pool (run/file_pool.h) and the log lines, FileProcessed
  // and the deletion rules come out exactly as with one.
  static constexpr std::size_t kJobsPerVolume = 0;
  void SetJobs(std::size_t jobs);
  // Walks `objects` and logs "Finished!" at the end; returns 0.
  int DecryptObjects(const std::vector<std::string>& objects);
  // Walks one folder (with or without a trailing "/") and every folder below it.
  void ScanFolder(const std::string& folder);

 private:
  bool Wants(std::string_view name) override;
  void FileFound(const TWalkFile& file) override;
  void FolderEntered(const std::string& folder) override;
  void EntryDone() override;
  void ObjectDone() override;
  void FolderNotWalked(const std::string& folder, const std::string& reason) override;
  void TemporaryFound(const TWalkFile& file) override;
  // Runs `tell` on the walking thread once the files walked before are released (at once with
  // one worker).
  void InWalkOrder(std::function<void()> tell);
  void LinkNotFollowed(const std::string& entry, const std::string& target) override;
  bool WaitForHandle() override;
  // How many files of `folder`'s volume go at once, within what the open-file limit allows.
  std::size_t JobsFor(const platform::Folder& folder);
  // Waits for the files in flight and releases them.
  void FinishPool();
  // Hands `folder` to FolderEntered.
  void ShowFolder(const std::string& folder);

  TDecrypterClass& decrypter_;
  TOutputsMade outputs_made_;  // emptied as each DecryptObjects starts
  const TAbortRequest& abort_;
  TRunHooks hooks_;
  TTreeWalk walk_;
  std::size_t jobs_ = 1;
  const std::size_t handle_limit_;  // platform::OpenFileLimit, as the run began
  std::optional<std::uint64_t> volume_device_;  // with kJobsPerVolume: the last volume sized
  std::size_t volume_jobs_ = 1;
  std::string shown_folder_;  // the last folder handed to FolderEntered
  std::unique_ptr<TFilePool> pool_;  // declared last: its workers end before the rest goes
};

inline constexpr const char* kFinishedLine = "Finished!";
