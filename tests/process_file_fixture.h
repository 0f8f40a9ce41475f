// The fixture of the one-file tests (process_file_test.cpp and its per-system files): a folder,
// a recording log and a decrypter, with the steps those tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "tests/test_support.h"

namespace testing_support {

using Lines = std::vector<std::string>;

class ProcessFile : public ::testing::Test {
 protected:
  std::string Encrypt(const std::string& name, const std::string& plain) {
    const std::string path = dir / name;
    WriteFile(path, Xor(plain));
    return path;
  }
  void KeepEncryptedFiles(bool keep) { decrypter.GetKeepEncryptedFiles().SetEnabledStatus(keep); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names = NamesIn(dir.path());
    std::sort(names.begin(), names.end());
    return names;
  }
  void EmptyTheFolder() { ClearFolder(dir.path()); }

  // With deletion asked for, decrypts "doc.dat.zonk" (made by `prepare`, then read-only when
  // `read_only`) while `meanwhile` runs as the output is written, and checks that the output is
  // complete and the encrypted file went only when `deleted`.
  void ExpectDeletion(bool read_only, const std::function<void(const std::string& input)>& meanwhile,
                      bool deleted) {
    const std::string input = Encrypt("doc.dat.zonk", Bytes(3000));
    if (read_only) MakeReadOnly(input);
    const std::string before = ReadFile(input);
    RecordingLog lines;
    TDecrypterClass deleting(
        [&](const std::string& line) {
          lines.lines.push_back(line);
          if (line.rfind("Decrypted file: ", 0) == 0 && meanwhile) meanwhile(input);
        },
        kKey);
    deleting.GetKeepEncryptedFiles().SetEnabledStatus(false);
    const TFileResult result = deleting.ProcessFile(input);
    EXPECT_EQ(ReadFile(dir / "doc.dat"), Bytes(3000));
    EXPECT_EQ(Exists(input), !deleted);
    EXPECT_EQ(result.outcome, deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
    Lines expected = {"Encrypted file: " + input, "Decrypted file: " + dir / "doc.dat"};
    if (deleted) expected.push_back("Deleted encrypted file: " + input);
    expected.insert(expected.end(), {"Status: Successfully processed!", ""});
    EXPECT_EQ(lines.lines, expected);
    if (!deleted && Exists(input + ".moved")) {
      EXPECT_EQ(ReadFile(input + ".moved"), before);
    } else if (!deleted) {
      EXPECT_EQ(ReadFile(input), before);
    }
    EmptyTheFolder();
  }

  // Without replacing outputs: whatever `make` puts under the output name stays, and the file is
  // neither opened nor logged.
  void ExpectOutputKept(const std::function<void(const std::string& output)>& make) {
    decrypter.SetReplaceExistingOutputs(false);
    KeepEncryptedFiles(false);
    const std::string input = Encrypt("a.txt.zonk", "restored");
    make(dir / "a.txt");
    const auto before = Entries();
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::OutputExists);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ReadFile(input), Xor("restored"));
    EmptyTheFolder();
  }

  TempDir dir;
  RecordingLog log;
  TDecrypterClass decrypter{log.Function(), kKey};
};

}  // namespace testing_support
