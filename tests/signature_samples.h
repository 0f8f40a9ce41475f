// The real files tools/make_signature_samples.py makes at test time (one per type and variant,
// judged by `file`), read back for the signature and key search tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

struct TSample {
  std::string name;  // e.g. "plain.png"
  std::string content;
};

// Every sample the generator listed in its manifest; fails the calling test when there is none.
std::vector<TSample> SignatureSamples();
const TSample& SignatureSample(const std::string& name);

inline std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace testing_support
