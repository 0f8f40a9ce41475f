// A disk that fails: each output-side step of decrypting one file failed the way a real disk
// fails it, on every system and without privileges. Whatever step fails, the encrypted file
// stays as it was, nothing partial stands under the output name, an existing output survives a
// failed replacement, and the log says what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "platform/disk.h"
#include "run/outputs_made.h"
#include "tests/process_file_fixture.h"

namespace {

using namespace testing_support;

enum class Fault {
  FullVolume,    // the space look finds the volume full
  CreateNoSpace,  // the output cannot be created: no space for another entry
  WriteNoSpace,   // a write midway takes nothing: the disk is full
  ShortWrite,     // a write midway takes half of what it was given, then the disk is full
  FlushError,     // the flush before the output takes its name fails
  LinkError,      // giving the output its (free) name fails
  RenameError,    // replacing an existing output fails
  FolderError,    // the flush of the folder after the output took its name fails
  DeleteRefused,  // the encrypted file cannot be deleted
};

// The real disk, but for one step that fails at its `at`-th call.
class FaultyDisk : public platform::Disk {
 public:
  FaultyDisk(Fault fault, int at) : fault_(fault), at_(at) {}
  bool Struck() const { return struck_; }

  std::optional<platform::VolumeSpace> Space(const platform::Folder& folder) override {
    if (Strikes(Fault::FullVolume)) return platform::VolumeSpace{0, std::uint64_t{1} << 30};
    return Disk::Space(folder);
  }
  platform::Expected<platform::ReplacementFile> CreateReplacement(const platform::Folder& folder,
                                                                  const std::string& name,
                                                                  const platform::FileStatus* model) override {
    if (Strikes(Fault::CreateNoSpace)) return platform::SystemError::NoSpace();
    return Disk::CreateReplacement(folder, name, model);
  }
  bool Write(platform::File& file, const void* buffer, std::size_t size) override {
    if (Strikes(Fault::WriteNoSpace)) return Fail(platform::SystemError::NoSpace());
    if (Strikes(Fault::ShortWrite)) {
      if (!Disk::Write(file, buffer, size / 2)) return false;
      return Fail(platform::SystemError::NoSpace());
    }
    return Disk::Write(file, buffer, size);
  }
  bool Sync(platform::File& file) override {
    if (Strikes(Fault::FlushError)) return Fail(platform::SystemError::InputOutput());
    return Disk::Sync(file);
  }
  bool Link(const platform::Folder& folder, platform::File& content, const std::string& temporary,
            const std::string& name) override {
    if (Strikes(Fault::LinkError)) return Fail(platform::SystemError::InputOutput());
    return Disk::Link(folder, content, temporary, name);
  }
  bool Rename(const platform::Folder& folder, platform::File& content, const std::string& temporary,
              const std::string& name) override {
    if (Strikes(Fault::RenameError)) return Fail(platform::SystemError::InputOutput());
    return Disk::Rename(folder, content, temporary, name);
  }
  bool SyncFolder(const platform::Folder& folder) override {
    if (Strikes(Fault::FolderError)) return Fail(platform::SystemError::InputOutput());
    return Disk::SyncFolder(folder);
  }
  bool DeleteIfUnchanged(const platform::Folder& folder, const std::string& name, platform::File& opened,
                         const platform::FileStatus& seen) override {
    if (Strikes(Fault::DeleteRefused)) return Fail(platform::SystemError::AccessDenied());
    return Disk::DeleteIfUnchanged(folder, name, opened, seen);
  }

 private:
  bool Strikes(Fault step) {
    if (step != fault_ || struck_ || ++calls_ < at_) return false;
    struck_ = true;
    return true;
  }
  static bool Fail(const platform::SystemError& error) {
    platform::SetLastSystemError(error);
    return false;
  }

  Fault fault_;
  int at_;
  int calls_ = 0;
  bool struck_ = false;
};

class DiskFault : public ProcessFile {
 protected:
  // `input` decrypted on its own, or as a run decrypts it: through its open folder, with the
  // record of the run's outputs.
  TFileResult Decrypt(const std::string& input, bool in_run) {
    if (!in_run) return decrypter.ProcessFile(input);
    auto folder = platform::Folder::Open(dir.path());
    EXPECT_TRUE(folder);
    if (!folder) return {};
    TOutputsMade outputs;
    return decrypter.ProcessFile(decrypter.OwnContext(), *folder, std::filesystem::path(input).filename().string(),
                                 input, /*follow_link=*/false, &outputs);
  }
};

TEST_F(DiskFault, EveryFailedStepKeepsTheEncryptedFileAndLeavesNothingPartial) {
  // FailedPlaced: failed after the whole output took its name (so it stands), the encrypted file kept.
  enum class Ends { NotStarted, Failed, FailedPlaced, DecryptedKept };
  struct Case {
    const char* name;
    Fault fault;
    int at;                // which call of the step fails
    bool existing_output;  // an older file stands under the output name
    TFileOutcome outcome;
    TRefusal refusal;
    Ends ends;
    const char* failure;  // how the result names the step that failed, if one did
  };
  // Three chunks of the engine's stream, so a write midway leaves written bytes behind it.
  const std::string plain = Bytes((std::size_t{3} << 19) + 5);
  const Case cases[] = {
      {"full volume", Fault::FullVolume, 1, false, TFileOutcome::OutputNotCreated, TRefusal::NoSpace,
       Ends::NotStarted, ""},
      {"full volume, older output", Fault::FullVolume, 1, true, TFileOutcome::OutputNotCreated, TRefusal::NoSpace,
       Ends::NotStarted, ""},
      {"no space to create", Fault::CreateNoSpace, 1, false, TFileOutcome::OutputNotCreated, TRefusal::None,
       Ends::NotStarted, "creating the output failed: "},
      {"no space at the first write", Fault::WriteNoSpace, 1, false, TFileOutcome::Failed, TRefusal::None,
       Ends::Failed, "writing the output failed: "},
      {"no space midway", Fault::WriteNoSpace, 2, false, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "writing the output failed: "},
      {"no space midway, older output", Fault::WriteNoSpace, 2, true, TFileOutcome::Failed, TRefusal::None,
       Ends::Failed, "writing the output failed: "},
      {"short write midway", Fault::ShortWrite, 2, false, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "writing the output failed: "},
      {"short last write", Fault::ShortWrite, 4, true, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "writing the output failed: "},
      {"flush error", Fault::FlushError, 1, false, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "flushing the output to disk failed: "},
      {"flush error, older output", Fault::FlushError, 1, true, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "flushing the output to disk failed: "},
      {"link error", Fault::LinkError, 1, false, TFileOutcome::Failed, TRefusal::None, Ends::Failed,
       "giving the output its name failed: "},
      {"rename error over an older output", Fault::RenameError, 1, true, TFileOutcome::Failed, TRefusal::None,
       Ends::Failed, "giving the output its name failed: "},
      {"folder flush error", Fault::FolderError, 1, false, TFileOutcome::Failed, TRefusal::None, Ends::FailedPlaced,
       "flushing its folder to disk failed: "},
      {"folder flush error, older output", Fault::FolderError, 1, true, TFileOutcome::Failed, TRefusal::None,
       Ends::FailedPlaced, "flushing its folder to disk failed: "},
      {"deletion refused", Fault::DeleteRefused, 1, false, TFileOutcome::Decrypted, TRefusal::None,
       Ends::DecryptedKept, ""},
      {"deletion refused, older output", Fault::DeleteRefused, 1, true, TFileOutcome::Decrypted, TRefusal::None,
       Ends::DecryptedKept, ""},
  };
  // Alone, and inside a run that keeps the record of its outputs (which flushes and places the
  // output itself).
  for (const bool in_run : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_run ? ", in a run" : ", alone"));
      FaultyDisk disk(c.fault, c.at);
      decrypter.UseDisk(disk);
      KeepEncryptedFiles(false);  // every fault must keep it all the same
      const std::string input = Encrypt("photo.raw.zonk", plain);
      const std::string encrypted = ReadFile(input);
      const std::string output = dir / "photo.raw";
      if (c.existing_output) WriteFile(output, "older output");
      log.lines.clear();

      const TFileResult result = Decrypt(input, in_run);

      EXPECT_TRUE(disk.Struck());
      EXPECT_EQ(result.outcome, c.outcome);
      EXPECT_EQ(result.refusal, c.refusal);
      Lines expected = {"Encrypted file: " + input};
      if (c.ends != Ends::NotStarted) expected.push_back("Decrypted file: " + output);
      if (c.ends == Ends::Failed || c.ends == Ends::FailedPlaced) {
        expected.push_back("File could not be processed properly. Skipping ...");
      }
      if (c.ends == Ends::DecryptedKept) expected.push_back("Status: Successfully processed!");
      // A file not restored says why (the system's reason, which differs between systems).
      Lines logged = log.lines;
      if (c.ends != Ends::DecryptedKept && logged.size() >= 2) {
        const std::string reason = logged[logged.size() - 2];
        EXPECT_EQ(reason.rfind("Not decrypted: ", 0), 0u) << reason;
        EXPECT_TRUE(reason.ends_with("; the encrypted file is kept.")) << reason;
        logged.erase(logged.end() - 2);
      }
      expected.emplace_back();
      EXPECT_EQ(logged, expected);
      EXPECT_EQ(ReadFile(input), encrypted);
      EXPECT_EQ(result.failure_reason.substr(0, std::string(c.failure).size()), c.failure);
      EXPECT_EQ(result.failure_reason.empty(), *c.failure == '\0');
      if (c.ends == Ends::DecryptedKept || c.ends == Ends::FailedPlaced) {
        EXPECT_EQ(ReadFile(output), plain);
        // A failed file counts no bytes, even where its whole output stands.
        EXPECT_EQ(result.bytes, c.ends == Ends::DecryptedKept ? plain.size() : 0);
      } else if (c.existing_output) {
        EXPECT_EQ(ReadFile(output), "older output");
      } else {
        EXPECT_FALSE(Exists(output));
      }
      // No temporary or partial file is left beside them.
      std::vector<std::string> names = {"photo.raw.zonk"};
      if (c.existing_output || c.ends == Ends::DecryptedKept || c.ends == Ends::FailedPlaced) {
        names.push_back("photo.raw");
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(Entries(), names);
      decrypter.UseDisk(platform::Disk::Real());
      EmptyTheFolder();
    }
  }
}

// Through a disk that fails nothing, the steps are the real ones: the output is complete and
// the encrypted file goes, with and without an older output to replace.
TEST_F(DiskFault, AFaultThatNeverStrikesChangesNothing) {
  const std::string plain = Bytes((std::size_t{3} << 19) + 5);
  for (const bool existing_output : {false, true}) {
    SCOPED_TRACE(existing_output);
    FaultyDisk disk(Fault::LinkError, /*at=*/1000);
    decrypter.UseDisk(disk);
    KeepEncryptedFiles(false);
    const std::string input = Encrypt("photo.raw.zonk", plain);
    if (existing_output) WriteFile(dir / "photo.raw", "older output");
    EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::DecryptedAndDeleted);
    EXPECT_FALSE(disk.Struck());
    EXPECT_EQ(ReadFile(dir / "photo.raw"), plain);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"photo.raw"}));
    decrypter.UseDisk(platform::Disk::Real());
    EmptyTheFolder();
  }
}

// The real disk, writing down each output-side step that succeeded.
class RecordingDisk : public platform::Disk {
 public:
  std::vector<std::string> steps;

  bool Sync(platform::File& file) override { return Note(Disk::Sync(file), "flush the output"); }
  bool Link(const platform::Folder& folder, platform::File& content, const std::string& temporary,
            const std::string& name) override {
    return Note(Disk::Link(folder, content, temporary, name), "name it");
  }
  bool Rename(const platform::Folder& folder, platform::File& content, const std::string& temporary,
              const std::string& name) override {
    return Note(Disk::Rename(folder, content, temporary, name), "name it");
  }
  bool SyncFolder(const platform::Folder& folder) override {
    return Note(Disk::SyncFolder(folder), "flush the folder");
  }
  bool DeleteIfUnchanged(const platform::Folder& folder, const std::string& name, platform::File& opened,
                         const platform::FileStatus& seen) override {
    return Note(Disk::DeleteIfUnchanged(folder, name, opened, seen), "delete the encrypted file");
  }

 private:
  bool Note(bool done, const char* step) {
    if (done) steps.emplace_back(step);
    return done;
  }
};

// What a power cut at any instant may leave depends on the order of these steps alone: the
// output's content reaches the disk before it takes its name (else the name may survive with
// no data behind it), and its folder's entries reach the disk before the encrypted file goes
// (else both may be gone). Alone and in a run, a fresh name and a replaced one, each system.
TEST_F(DiskFault, TheOutputReachesTheDiskBeforeItsNameAndItsNameBeforeTheDeletion) {
  const std::string plain = Bytes(70000);
  const std::vector<std::string> deleted = {"flush the output", "name it", "flush the folder",
                                            "delete the encrypted file"};
  const std::vector<std::string> kept = {"flush the output", "name it"};
  for (const bool keep : {false, true}) {
    for (const bool existing_output : {false, true}) {
      for (const bool in_run : {false, true}) {
        SCOPED_TRACE(std::string(keep ? "kept" : "deleted") + (existing_output ? ", older output" : "") +
                     (in_run ? ", in a run" : ", alone"));
        RecordingDisk disk;
        decrypter.UseDisk(disk);
        KeepEncryptedFiles(keep);
        const std::string input = Encrypt("photo.raw.zonk", plain);
        if (existing_output) WriteFile(dir / "photo.raw", "older output");
        const TFileResult result = Decrypt(input, in_run);
        EXPECT_EQ(result.outcome, keep ? TFileOutcome::Decrypted : TFileOutcome::DecryptedAndDeleted);
        EXPECT_EQ(disk.steps, keep ? kept : deleted);
        EXPECT_EQ(ReadFile(dir / "photo.raw"), plain);
        decrypter.UseDisk(platform::Disk::Real());
        EmptyTheFolder();
      }
    }
  }
}

}  // namespace
