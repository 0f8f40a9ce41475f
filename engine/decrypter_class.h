// The decrypter of the one ransomware family this program serves: its identity texts, its one
// option, which files it takes, the key and the decryption of one file.
//
// Log lines go to the log function through main-thread blocks, so the function always runs on
// the main thread. ProcessFile never throws; all it has to say goes to the log, and its result
// tells the caller (counters, exit codes) how the file ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/decrypter_setting.h"
#include "engine/file_signatures.h"
#include "engine/key_derivation.h"

#include "platform/file_system.h"

class TUserNotice;

// One line of log text per call; an empty text ends the block of one file or action.
using TLogFunction = std::function<void(const std::string& Output)>;

enum class TFileOutcome {
  NotOpened,         // missing, unreadable or in use elsewhere: nothing logged
  OutputNotCreated,  // the output could not be created; the input is untouched
  Failed,            // decryption failed; no output remains, the input is untouched
  Decrypted,         // the output is complete; the encrypted file was kept
  DecryptedAndDeleted,
  NotEncrypted,
  OutputExists,      // an output of that name exists and outputs are not to be replaced:
                     // nothing opened, nothing logged
};

struct TFileResult {
  TFileOutcome outcome = TFileOutcome::NotOpened;
  std::uint64_t bytes = 0;  // bytes decrypted
  // For an output that was completed: how its leading bytes compare with what its type must
  // begin with (file_signatures.h), and the table's name for the type or variant that decided.
  TCheckVerdict verdict = TCheckVerdict::Unchecked;
  std::string signature;
};

class TDecrypterClass {
 public:
  // Derives the key from the first two arguments after the program's own path (or, when there
  // is exactly one, from that encrypted file alone: DeriveKeyFromEncryptedFile), shows it
  // through `notice`, or shows the no-key message and ends the process with exit code 1.
  TDecrypterClass(TLogFunction log_function, const std::vector<std::string>& arguments, TUserNotice& notice);
  // A decrypter with a key that is already known.
  TDecrypterClass(TLogFunction log_function, const TDecryptionKey& key);
  TDecrypterClass(const TDecrypterClass&) = delete;
  TDecrypterClass& operator=(const TDecrypterClass&) = delete;

  static std::string GetTargettedFileExtensions();
  static std::string GetMalwareName();
  static std::string GetContributions();
  // The decrypter's own settings (not copies); element 0 is "Keep encrypted files".
  const TDecrypterSettings& GetPossibleOptions() const { return availableSettings; }
  const TDecryptionKey& GetDecryptionKey() const { return DecryptionKey; }

  // Whether the name's extension (after its last full stop, with no separator after it) is one
  // the family gives, ignoring the case of ASCII letters. Looks at the name only.
  static bool FileMatchesCriteria(const std::string& Filename);

  // Decrypts `Filename` into the same folder under its name without the last extension, logs
  // the file's block of lines, checks the output's leading bytes against its type
  // (CheckRestoredFile), and deletes the encrypted file when "Keep encrypted files" is off, the
  // check found no mismatch, and the file is still exactly the one that was decrypted. The path
  // is taken as given: a link named by it is followed.
  TFileResult ProcessFile(const std::string& Filename);
  // The same for the entry `name` of an open folder, through a link only with `follow_link`;
  // `Filename` is the full path the log shows for it.
  TFileResult ProcessFile(const platform::Folder& folder, const std::string& name, const std::string& Filename,
                          bool follow_link = false);
  // A file the caller holds for the whole run (its log file): never replaced by an output.
  void HoldFile(const platform::FileIdentity& identity);
  // Off: a file whose output name exists (anything of that name, a link included) is not
  // opened and ends as OutputExists, and no output ever replaces an existing entry. On by default.
  void SetReplaceExistingOutputs(bool replace) { replace_outputs_ = replace; }

  void DisableActiveInfection();

  // XORs `count` bytes with the key, the first byte being at file offset `offset`.
  void DecryptBuffer(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) const;

 private:
  void CreateSettings();
  void DetermineDecryptionKey(const std::vector<std::string>& arguments, TUserNotice& notice);
  void Log(const std::string& text) const;
  static bool IsFileEncrypted(platform::File& input);
  struct THead;
  bool DecryptStream(platform::File& input, platform::File& output, std::uint64_t size, std::uint64_t& bytes,
                     THead& head) const;
  void DecryptInto(const platform::Folder& folder, const std::string& name, const std::string& Filename,
                   platform::File& input, const platform::FileStatus& status, TFileResult& result);
  bool OutputMayBeReplaced(const platform::Folder& folder, const std::string& output,
                           const platform::FileIdentity& input) const;
  static bool FindActiveInfection(std::string& folder);
  static bool CleanActiveInfection(const std::string& folder);

  std::vector<std::unique_ptr<TDecrypterSetting>> ownedSettings;
  TDecrypterSettings availableSettings;
  TLogFunction logFunction;
  TDecryptionKey DecryptionKey{};
  std::vector<platform::FileIdentity> held_files_;
  bool replace_outputs_ = true;
};

// The output name for an encrypted file: everything before the last full stop, provided no
// path separator follows it; otherwise the name unchanged.
std::string OutputNameFor(const std::string& Filename);
