// One decryption run: the walk over the object list and the folders below it.
//
// Entries are taken in list order; a file entry goes to ProcessFile, a folder entry is walked
// depth first in the order the file system lists it, and every file found whose name the
// decrypter accepts goes to ProcessFile. Symbolic links met while walking are neither followed
// nor decrypted; kernel pseudo file systems are not entered. The abort request is tested before
// each list entry, after opening each folder and before each further entry of a folder; a file
// that has been started is finished first. Every normal end logs "Finished!".
//
// The hooks are how a front end watches: status text and event pass run in main-thread blocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "run/abort_request.h"

struct TRunHooks {
  // The folder just entered, ending in "/" (shown as the status text).
  std::function<void(const std::string& folder)> FolderEntered;
  // After every directory entry: the window handles its pending events here.
  std::function<void()> EventPass;
  // After every file handed to ProcessFile, with its result (runs on the walking thread).
  std::function<void(const std::string& file, const TFileResult& result)> FileProcessed;
  // Where "Finished!" goes: the results log.
  TLogFunction FinishLog;
};

class TDecryptionRun {
 public:
  TDecryptionRun(TDecrypterClass& decrypter, const TAbortRequest& abort, TRunHooks hooks);

  // Walks `objects` and logs "Finished!" at the end; returns 0.
  int DecryptObjects(const std::vector<std::string>& objects);
  // Walks one folder (with or without a trailing "/") and every folder below it.
  void ScanFolder(const std::string& folder);

 private:
  void ScanLevel(std::string& path);
  void Process(const std::string& file, TLinkPolicy links);

  TDecrypterClass& decrypter_;
  const TAbortRequest& abort_;
  TRunHooks hooks_;
};

inline constexpr const char* kFinishedLine = "Finished!";
