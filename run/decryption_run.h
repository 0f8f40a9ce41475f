// One decryption run: the walk over the object list and the folders below it.
//
// Entries are taken in list order; a file entry goes to ProcessFile, a folder entry is walked
// depth first in the order the file system lists it, and every file found whose name the
// decrypter accepts goes to ProcessFile. Inside a listed folder every step goes through open
// folder handles: sub-folders are opened relative to their parent and never through a link, so
// a folder swapped for a link during the run steers nothing, and paths of any length work.
// Symbolic links met while walking are neither followed nor decrypted; kernel pseudo file
// systems are not entered. A tree deeper than the open-handle budget is still walked in full:
// the outermost folders are let go (their remaining entries kept in memory) and reopened level by
// level, each checked to be the folder that was walked before. The abort request is tested
// before each list entry, after opening each folder and before each further entry of a folder; a
// file that has been started is finished first. Every normal end logs "Finished!".
//
// The hooks are how a front end watches: status text and event pass run in main-thread blocks
// (the status text in a queued one) and "Finished!" in a block the run waits for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "run/abort_request.h"
#include "run/file_pool.h"
#include "run/outputs_made.h"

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
};

// A file the walk takes: the open folder that holds it, its name there, the full path that
// messages show, and whether the user listed it (then a link named by it is followed).
struct TFoundFile {
  const platform::Folder& folder;
  const std::string& name;
  const std::string& path;
  bool listed = false;
};
using TFileHandler = std::function<TFileResult(const TFoundFile& file)>;

class TDecryptionRun {
 public:
  // Every file taken goes to the decrypter's ProcessFile, with the record of the outputs this
  // run made: none of them is replaced by a later file of the run.
  TDecryptionRun(TDecrypterClass& decrypter, const TAbortRequest& abort, TRunHooks hooks);
  // Every file taken goes to `handler` (a look at the files without decrypting them).
  TDecryptionRun(TFileHandler handler, const TAbortRequest& abort, TRunHooks hooks);

  // How many files are restored at once (default 1: one after the other, as they are met). With
  // more, the files are handed to a pool (run/file_pool.h) and the log lines, FileProcessed and
  // the deletion rules come out exactly as with one; a run over the decrypter's files only.
  void SetJobs(std::size_t jobs);
  // Walks `objects` and logs "Finished!" at the end; returns 0.
  int DecryptObjects(const std::vector<std::string>& objects);
  // Walks one folder (with or without a trailing "/") and every folder below it.
  void ScanFolder(const std::string& folder);

 private:
  struct Level;
  void ScanLevel(Level& level);
  bool Next(Level& level, std::string& name, platform::EntryKind& kind);
  std::optional<platform::Folder> OpenSubFolder(Level& parent, const std::string& name);
  void ReleaseOutermost();
  bool Reopen(Level& level);
  void NotWalked(const std::string& folder, const std::string& reason);
  void WalkFolder(const std::string& folder);
  void ShowFolderEntered();
  void Process(const std::shared_ptr<platform::Folder>& folder, const std::string& name, const std::string& path,
               bool listed);
  // Waits for the files in flight and releases them.
  void FinishPool();

  TFileHandler handler_;
  TOutputsMade outputs_made_;  // emptied as each DecryptObjects starts
  const TAbortRequest& abort_;
  TRunHooks hooks_;
  // The walk's current branch, outermost first, and the full path of the deepest folder.
  std::vector<Level*> levels_;
  std::string path_;
  std::string root_;
  std::size_t budget_ = 0;
  std::size_t jobs_ = 1;
  std::function<void(const std::vector<std::string>& lines)> release_lines_;
  std::unique_ptr<TFilePool> pool_;  // declared last: its workers end before the rest goes
};

inline constexpr const char* kFinishedLine = "Finished!";
