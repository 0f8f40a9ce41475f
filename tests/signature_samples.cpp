#include "tests/signature_samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace testing_support {

std::vector<TSample> SignatureSamples() {
  static const std::vector<TSample> samples = [] {
    std::vector<TSample> loaded;
    std::ifstream manifest(std::string(QD_SIGNATURE_SAMPLES_DIR) + "/manifest.txt");
    std::string name;
    while (std::getline(manifest, name)) {
      if (!name.empty()) loaded.push_back({name, ReadFile(std::string(QD_SIGNATURE_SAMPLES_DIR) + "/" + name)});
    }
    return loaded;
  }();
  EXPECT_FALSE(samples.empty()) << "no samples in " << QD_SIGNATURE_SAMPLES_DIR << ": run the make_signature_samples test";
  return samples;
}

const TSample& SignatureSample(const std::string& name) {
  static const std::vector<TSample> samples = SignatureSamples();
  for (const TSample& s : samples) {
    if (s.name == name) return s;
  }
  ADD_FAILURE() << "no sample " << name;
  static const TSample none;
  return none;
}

}  // namespace testing_support
