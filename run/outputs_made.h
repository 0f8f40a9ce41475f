// The record of the outputs one decryption run has made (see engine/output_record.h). It lives
// as long as the run: file identities are reused once files are gone, so a record kept across
// runs could refuse an output for a file that merely took a freed number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "engine/output_record.h"

class TOutputsMade final : public TOutputRecord {
 public:
  bool MadeFromAnother(const platform::FileIdentity& output, const platform::FileIdentity& source) const override;
  void Add(const platform::FileIdentity& output, const platform::FileIdentity& source) override;
  void Retire(const platform::FileIdentity& identity) override;
  TPlacementHold HoldPlacements(const platform::FileIdentity& folder, const std::string& output_name) override;
  // Forgets every output: a new run starts.
  void Clear();

 private:
  struct Hash {
    std::size_t operator()(const platform::FileIdentity& identity) const noexcept;
  };
  // One file behind an identity: the identity, and how many files of that identity the run saw go
  // before it.
  struct Incarnation {
    platform::FileIdentity identity;
    std::uint64_t generation = 0;
    bool operator==(const Incarnation&) const = default;
  };
  Incarnation Current(const platform::FileIdentity& identity) const;  // with the lock held
  mutable std::mutex entries_mutex_;
  std::unordered_map<platform::FileIdentity, Incarnation, Hash> entries_;  // output -> its source
  std::unordered_map<platform::FileIdentity, std::uint64_t, Hash> generations_;  // only those gone once
  // Folders and names are spread over these (see HoldPlacements); a folder's lock is always
  // taken before a name's, so no two placements wait for each other in a circle.
  std::array<std::shared_mutex, 61> folder_locks_;
  std::array<std::shared_mutex, 61> name_locks_;
};
