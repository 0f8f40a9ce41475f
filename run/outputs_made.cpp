#include "run/outputs_made.h"

#include <cstdint>
#include <functional>

std::size_t TOutputsMade::Hash::operator()(const platform::FileIdentity& identity) const noexcept {
  const std::size_t device = std::hash<std::uint64_t>{}(identity.device);
  return device ^ (std::hash<std::uint64_t>{}(identity.inode) + 0x9e3779b97f4a7c15ULL + (device << 6) + (device >> 2));
}

bool TOutputsMade::MadeFromAnother(const platform::FileIdentity& output, const platform::FileIdentity& source) const {
  const std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(output);
  return found != entries_.end() && !(found->second == source);
}

void TOutputsMade::Add(const platform::FileIdentity& output, const platform::FileIdentity& source) {
  const std::lock_guard lock(entries_mutex_);
  entries_.insert_or_assign(output, source);
}

std::unique_lock<std::mutex> TOutputsMade::HoldPlacements() { return std::unique_lock(placements_); }

void TOutputsMade::Clear() {
  const std::lock_guard lock(entries_mutex_);
  entries_.clear();
}
