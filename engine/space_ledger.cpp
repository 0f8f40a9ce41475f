#include "engine/space_ledger.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kReservePercent = 5;
// Nearer the reserve than this, a file waits for a fresh look: the others' writes since the last
// look count, not only the run's own.
constexpr std::uint64_t kNearMinimum = std::uint64_t{64} << 20;
constexpr std::uint64_t kNearPercent = 1;
constexpr auto kLookAge = std::chrono::seconds(1);

std::uint64_t Reserve(const platform::VolumeSpace& space) { return space.total / 100 * kReservePercent; }

// Whether `size` more bytes fit above the reserve once `booked` is written.
bool Holds(const platform::VolumeSpace& space, std::uint64_t booked, std::uint64_t size) {
  const std::uint64_t reserve = Reserve(space);
  const std::uint64_t left = space.available > booked ? space.available - booked : 0;
  return left > reserve && left - reserve >= size;
}

}  // namespace

bool TSpaceLedger::Admit(platform::Disk& disk, const platform::Folder& folder, std::uint64_t size) {
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t key = folder.Identity().device;
  const std::lock_guard lock(mutex_);
  auto volume = volumes_.find(key);
  const bool fresh_enough = volume != volumes_.end() && now - volume->second.when < kLookAge;
  if (!fresh_enough || [&] {
        const platform::VolumeSpace& space = volume->second.looked;
        const std::uint64_t near = std::max(kNearMinimum, space.total / 100 * kNearPercent);
        return !Holds(space, volume->second.booked, size + near);
      }()) {
    const auto space = disk.Space(folder);
    if (!space) {
      if (volume != volumes_.end()) volumes_.erase(volume);
      return true;
    }
    volume = volumes_.insert_or_assign(key, TVolume{*space, 0, now}).first;
  }
  TVolume& entry = volume->second;
  if (!Holds(entry.looked, entry.booked, size)) return false;
  entry.booked += size;
  return true;
}

void TSpaceLedger::Forget() {
  const std::lock_guard lock(mutex_);
  volumes_.clear();
}
