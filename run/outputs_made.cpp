#include "run/outputs_made.h"

#include <algorithm>
#include <cstdint>
#include <functional>

std::size_t TOutputsMade::Hash::operator()(const platform::FileIdentity& identity) const noexcept {
  const std::size_t device = std::hash<std::uint64_t>{}(identity.device);
  return device ^ (std::hash<std::uint64_t>{}(identity.inode) + 0x9e3779b97f4a7c15ULL + (device << 6) + (device >> 2));
}

TOutputsMade::Incarnation TOutputsMade::Current(const platform::FileIdentity& identity) const {
  const auto found = generations_.find(identity);
  return {identity, found == generations_.end() ? 0 : found->second};
}

bool TOutputsMade::MadeFromAnother(const platform::FileIdentity& output, const platform::FileIdentity& source) const {
  const std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(output);
  return found != entries_.end() && !(found->second == Current(source));
}

void TOutputsMade::Add(const platform::FileIdentity& output, const platform::FileIdentity& source) {
  const std::lock_guard lock(entries_mutex_);
  entries_.insert_or_assign(output, Current(source));
  // The output may have been given the number of a file gone meanwhile: an encrypted file that
  // had it is not the file that has it now.
  ++generations_[output];
}

void TOutputsMade::Retire(const platform::FileIdentity& identity) {
  const std::lock_guard lock(entries_mutex_);
  ++generations_[identity];
}

// Two ASCII spellings a file system takes for one name (letters in another case, trailing dots
// or spaces dropped) still have the same digits in the same order, and outputs in different
// folders never meet: so an ASCII name is known by its folder and those digits, and holds a share
// of its folder's lock and the lock of those digits. A short alias ('~') or a name with other
// characters (a normalisation may turn a full-width digit into an ASCII one) may be another
// spelling of any name of its folder, so it holds the folder's lock alone, waiting for all of them.
TPlacementHold TOutputsMade::HoldPlacements(const platform::FileIdentity& folder, const std::string& output_name) {
  const std::size_t folder_key = Hash{}(folder);
  std::shared_mutex& folder_lock = folder_locks_[folder_key % folder_locks_.size()];
  const bool plain = std::none_of(output_name.begin(), output_name.end(), [](char c) {
    return c == '~' || static_cast<unsigned char>(c) >= 0x80;
  });
  TPlacementHold hold;
  if (!plain) {
    hold.exclusive = std::unique_lock(folder_lock);
    return hold;
  }
  std::size_t key = folder_key;
  for (const char c : output_name) {
    if (c >= '0' && c <= '9') key = key * 31 + static_cast<std::size_t>(c - '0' + 1);
  }
  hold.folder_share = std::shared_lock(folder_lock);
  hold.exclusive = std::unique_lock(name_locks_[key % name_locks_.size()]);
  return hold;
}

void TOutputsMade::Clear() {
  const std::lock_guard lock(entries_mutex_);
  entries_.clear();
  generations_.clear();
}
