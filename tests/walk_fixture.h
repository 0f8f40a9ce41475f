// The fixture of the walk tests (decryption_run_test.cpp and its per-system files): a folder, a
// decrypter and hooks that record the log and the folders entered as one sequence of events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/decryption_run.h"
#include "tests/test_support.h"

namespace testing_support {

using Lines = std::vector<std::string>;

// Records the log and the folders entered as one sequence of events.
class Walk : public ::testing::Test {
 protected:
  Walk() {
    hooks.FinishLog = [this](const std::string& line) { events.push_back(line); };
    hooks.FolderEntered = [this](const std::string& folder) { events.push_back("enter " + folder); };
    hooks.EventPass = [this] { ++event_passes; };
  }
  void Encrypt(const std::string& relative, const std::string& plain = "data") {
    MakeDirs(TextOf(PathOf(dir / relative).parent_path()));
    WriteFile(dir / relative, Xor(plain));
  }
  Lines Run(const std::vector<std::string>& objects) {
    TDecryptionRun run(decrypter, abort, hooks);
    EXPECT_EQ(run.DecryptObjects(objects), 0);
    return events;
  }
  // Only the "Encrypted file" lines, the folders entered and "Finished!".
  Lines Outline() const {
    Lines outline;
    for (const std::string& event : events) {
      if (event.rfind("Encrypted file: ", 0) == 0 || event.rfind("enter ", 0) == 0 || event == "Finished!") {
        outline.push_back(event);
      }
    }
    return outline;
  }
  // The names in `folder` in the order the file system lists them.
  Lines ListingOf(const std::string& folder) const { return NamesIn(folder); }

  TempDir dir;
  Lines events;
  int event_passes = 0;
  TDecrypterClass decrypter{[this](const std::string& line) { events.push_back(line); }, kKey};
  TAbortRequest abort;
  TRunHooks hooks;
};

}  // namespace testing_support
