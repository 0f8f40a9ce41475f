// How a run shares the handles the process may hold open (platform::OpenFileLimit), so that a low
// limit slows the run down rather than costing files: a part stays for the standard streams, the
// run's records (a folder and a file each) and what the system opens by itself; of the rest, the
// walk's folders (two handles each, the folder and its listing) get about half, and the other
// half goes to the pool's workers (kHandlesPerWorker each: the encrypted file, its output and a
// look at an existing output) and to the folders of the files waiting in the pool (one each).
#pragma once

#include <cstddef>

inline constexpr std::size_t kReservedHandles = 10;
inline constexpr std::size_t kHandlesPerWorker = 3;

struct THandleShares {
  std::size_t walk_folders = 2;  // at least 2: the walk lets go of outer folders beyond them
  std::size_t workers = 1;       // at least 1, at most the jobs asked for
  std::size_t pool_folders = 1;  // at least 1
};

THandleShares ShareHandles(std::size_t jobs, std::size_t limit);
