// What ProcessFile is handed for one file besides the file itself: where the file's log lines go
// and how the file keeps its place among the files processed beside it. Whoever processes the
// file makes it: the pool of a run for each of its jobs, the decrypter itself for a file
// processed on its own (TDecrypterClass::OwnContext). Nothing of it is looked up elsewhere.
#pragma once

#include <functional>
#include <string>

// The ordering gate of one file. The decisions of a file that depend on the files before it in
// walk order (whether a key no pair proved may still delete, after a mismatch) wait for their
// verdicts first. A file processed on its own has nothing before it and no other file in work:
// this base class, whose operations return at once.
class TFileOrder {
 public:
  virtual ~TFileOrder() = default;
  // Returns once every file before this one in walk order has reached its verdict.
  virtual void WaitForEarlierVerdicts() {}
  // This file's verdict counts from now on for the files after it.
  virtual void VerdictReached() {}
  // The process has no handle left: returns once another file in work may have let go of its
  // own (true: try again), or false at once when no other file in work could.
  virtual bool WaitForHandle() { return false; }
};

struct TFileContext {
  // Takes each line of the file's block, in order; an empty line ends the block. What it throws
  // ends the file's steps there (ProcessFile lets nothing out).
  std::function<void(const std::string& line)> log;
  TFileOrder& order;
};
