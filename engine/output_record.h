// The outputs one run has made, as the engine sees them (the run keeps the record).
//
// Two files of one run can have one output name: a.zonk and a.ZONK both give "a". An output made
// earlier in the run is never replaced by another file of that run, since with deletion on it may
// be the only copy of the earlier file's data. The same encrypted file met again (listed, and
// inside a listed folder) may replace its own output, as it always could. Outputs and their
// encrypted files are known by file identity, so the same output reached under another name is
// still recognised, and the same name in another folder is another output. An identity is a
// number the system gives again once its file is gone: a file the run deleted or replaced, and
// the file behind an identity the run just gave to an output, are never taken for a later file
// of that identity. Safe to use from several threads at once.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/file_system.h"

// Held while one output is placed: a share of its folder's lock, and its name's own lock where
// the name has one, or the folder's lock alone.
struct TPlacementHold {
  std::shared_lock<std::shared_mutex> folder_share;
  std::unique_lock<std::shared_mutex> exclusive;
};

class TOutputRecord {
 public:
  virtual ~TOutputRecord() = default;
  // True when `output` is an output this run made from another encrypted file than `source`.
  virtual bool MadeFromAnother(const platform::FileIdentity& output, const platform::FileIdentity& source) const = 0;
  // `output` was just made from `source`; a file that had the identity `output` before is gone.
  virtual void Add(const platform::FileIdentity& output, const platform::FileIdentity& source) = 0;
  // The file of this identity is gone (the run deleted it, or replaced it with an output): a file
  // that gets the number later is another file.
  virtual void Retire(const platform::FileIdentity& identity) = 0;
  // While the lock is held no other file of the run places an output that the file system could
  // take for `output_name` in `folder`, so looking at what stands under that name and placing the
  // output there are one step. Placements under names that can never meet go on meanwhile.
  virtual TPlacementHold HoldPlacements(const platform::FileIdentity& folder, const std::string& output_name) = 0;
};
