/*
 * Divides the handle limit in order, the walk first, then the workers, then the waiting folders,
 * each with a floor that holds even when nothing is spare.
 */
#include "run/handle_shares.h"

#include <algorithm>

THandleShares ShareHandles(std::size_t jobs, std::size_t limit) {
  constexpr std::size_t kMostWalkFolders = std::size_t{1} << 16;
  const std::size_t spare = limit > kReservedHandles ? limit - kReservedHandles : 0;
  THandleShares shares;
  shares.walk_folders = std::clamp<std::size_t>(spare / 4, 2, kMostWalkFolders);
  // With limit 256 and 16 jobs: spare 246, walk_folders 61, pool 124, workers 16, pool_folders 76.
  const std::size_t pool = spare - std::min(spare, 2 * shares.walk_folders);
  // Each worker comes with at least one folder of files waiting for it.
  shares.workers = std::clamp<std::size_t>(pool / (kHandlesPerWorker + 1), 1, std::max<std::size_t>(jobs, 1));
  shares.pool_folders = std::max<std::size_t>(pool - std::min(pool, shares.workers * kHandlesPerWorker), 1);
  return shares;
}
