#include "run/outputs_made.h"

#include <cstdint>
#include <functional>

std::size_t TOutputsMade::Hash::operator()(const platform::FileIdentity& identity) const noexcept {
  const std::size_t device = std::hash<std::uint64_t>{}(identity.device);
  return device ^ (std::hash<std::uint64_t>{}(identity.inode) + 0x9e3779b97f4a7c15ULL + (device << 6) + (device >> 2));
}

bool TOutputsMade::Made(const platform::FileIdentity& identity) const {
  const std::lock_guard lock(entries_mutex_);
  return entries_.contains(identity);
}

void TOutputsMade::Add(const platform::FileIdentity& identity) {
  const std::lock_guard lock(entries_mutex_);
  entries_.insert(identity);
}

std::unique_lock<std::mutex> TOutputsMade::HoldPlacements() { return std::unique_lock(placements_); }

void TOutputsMade::Clear() {
  const std::lock_guard lock(entries_mutex_);
  entries_.clear();
}
