// How far the files in work have got, for a progress display that moves within a large file.
//
// ProcessFile updates the counters on whichever thread runs it; any thread may read them at any
// time (relaxed atomics: a display needs no order between the two). Each file handed to
// ProcessFile adds its size to `bytes` exactly once: the part read through as it streams, the
// rest (all of it, for a file not decrypted) when the file ends.
#pragma once

#include <atomic>
#include <cstdint>

struct TWorkCounters {
  std::atomic<std::uint64_t> bytes{0};          // of the encrypted files met: read through, or ended
  std::atomic<std::uint32_t> files_in_work{0};  // begun and not yet ended
};
