// The record of the outputs one decryption run has made (see engine/output_record.h). It lives
// as long as the run: file identities are reused once files are gone, so a record kept across
// runs could refuse an output for a file that merely took a freed number.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/output_record.h"

class TOutputsMade final : public TOutputRecord {
 public:
  bool MadeFromAnother(const platform::FileIdentity& output, const platform::FileIdentity& source) const override;
  void Add(const platform::FileIdentity& output, const platform::FileIdentity& source) override;
  std::unique_lock<std::mutex> HoldPlacements(const platform::FileIdentity& folder,
                                              const std::string& output_name) override;
  // Forgets every output: a new run starts.
  void Clear();

 private:
  struct Hash {
    std::size_t operator()(const platform::FileIdentity& identity) const noexcept;
  };
  mutable std::mutex entries_mutex_;
  std::unordered_map<platform::FileIdentity, platform::FileIdentity, Hash> entries_;  // output -> its source
  // Names are spread over these by folder and the digits of the name (see HoldPlacements).
  std::array<std::mutex, 61> placements_;
};
