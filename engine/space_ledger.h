// The free space of the volumes a run writes to: looked at once per volume, then kept up to date
// from what the run itself writes, so that a file costs no look of its own. A volume is looked at
// again before a file that would bring it near the reserve (so a refusal always rests on a fresh
// look) and once its last look is older than a second (others write to the volume too).
//
// What stays free is the reserve: 5% of the volume, beside the blocks kept for root (which the
// space the system reports leaves out). A volume filled to its last block stops everyone else on
// it, root's own services included. Safe to use from several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/disk.h"

class TSpaceLedger {
 public:
  // Whether a file of `size` bytes written into `folder` through `disk` leaves the reserve free;
  // when it does, its size is booked against the volume's space. True when the system cannot
  // tell the space (the write itself still fails cleanly).
  bool Admit(platform::Disk& disk, const platform::Folder& folder, std::uint64_t size);
  // Forgets every look: the next file of each volume looks again (another disk is used).
  void Forget();

 private:
  struct TVolume {
    platform::VolumeSpace looked;  // at the last look
    std::uint64_t booked = 0;      // by the files admitted since
    std::chrono::steady_clock::time_point when;
  };

  std::mutex mutex_;
  std::map<std::uint64_t, TVolume> volumes_;  // by the volume's device number
};
