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

// Two spellings a file system takes for one name (letters in another case, by any folding or
// normalisation, a short alias with '~') still have the same ASCII digits in the same order, and
// outputs in different folders never meet: so a name is known by its folder and those digits,
// or by its folder alone when it has a '~'. Names that share a lock only wait for each other.
std::unique_lock<std::mutex> TOutputsMade::HoldPlacements(const platform::FileIdentity& folder,
                                                          const std::string& output_name) {
  std::size_t key = Hash{}(folder);
  if (output_name.find('~') == std::string::npos) {
    for (const char c : output_name) {
      if (c >= '0' && c <= '9') key = key * 31 + static_cast<std::size_t>(c - '0' + 1);
    }
  }
  return std::unique_lock(placements_[key % placements_.size()]);
}

void TOutputsMade::Clear() {
  const std::lock_guard lock(entries_mutex_);
  entries_.clear();
}
