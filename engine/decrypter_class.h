// The decrypter of the one ransomware family this program serves: its identity texts, its one
// option, which files it takes, the key and the decryption of one file.
//
// Log lines go to the log function through main-thread blocks of the main thread it was given
// (without one, at once on the caller's thread), so the function always runs on the main thread.
// What one file needs besides the file (where its lines go, its place among the files processed
// beside it) is handed to ProcessFile as its context (engine/file_context.h). ProcessFile never
// throws; all it has to say goes to the log, and its result tells the caller (counters, exit
// codes) how the file ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/decrypter_setting.h"
#include "engine/file_context.h"
#include "engine/file_names.h"
#include "engine/restored_check.h"
#include "engine/key_choice.h"
#include "engine/main_thread.h"
#include "engine/space_ledger.h"
#include "engine/output_record.h"
#include "engine/work_counters.h"

#include "platform/disk.h"
#include "platform/file_system.h"

class TUserNotice;

// One line of log text per call; an empty text ends the block of one file or action.
using TLogFunction = std::function<void(const std::string& Output)>;

enum class TFileOutcome {
  NotOpened,         // missing, unreadable or in use elsewhere: nothing logged
  OutputNotCreated,  // the output could not be created; the input is untouched
  Failed,            // decryption or placing the output failed; the input is untouched and no
                     // output remains (only a whole one, where its folder could not be flushed)
  Decrypted,         // the output is complete; the encrypted file was kept
  DecryptedAndDeleted,
  NotEncrypted,
  OutputExists,      // an output of that name exists and outputs are not to be replaced:
                     // nothing opened, nothing logged
  AlreadyRestored,   // the existing output already holds the decrypted content: nothing written,
                     // the encrypted file kept
};

// Why an encrypted file was refused before or instead of its output taking a name; shown by the
// front ends (the results log keeps the lines it always had).
enum class TRefusal {
  None,
  InputHasOtherNames,     // the encrypted file has more than one name (hard links): whoever made
                          // this name need not be its owner, so its owner vouches for nothing
  OutputIsEncryptedName,  // the output name is itself an encrypted file's name, and one exists
  OutputOwnedByOther,     // an existing entry of the output name belongs to another owner
  OutputNotReplaceable,   // a folder, read-only, unwritable, held, the input, a run's record or
                          // an output the same run made
  HasHoles,               // the file has holes: this family writes every byte it encrypts
  NoSpace,                // the free space (less a reserve) cannot hold the output
  MismatchKeptExisting,   // the output failed its check, so the existing file stays
  UnprovenKeptExisting,   // only a key from text made the output and its check did not verify
                          // it, so the existing file stays
  NoOutputName,           // the name has no extension to drop: the output would be the input
};

struct TFileResult {
  TFileOutcome outcome = TFileOutcome::NotOpened;
  TRefusal refusal = TRefusal::None;
  // Deletion was asked for, but the key is not proven and this output was not verified (or a
  // mismatch earlier in the run stopped every deletion): the encrypted file was kept.
  bool kept_for_proof = false;
  std::string kept_reason;  // kept_for_proof: why, in plain words
  // OutputNotCreated or Failed without a refusal: what failed, as the step and the system's
  // reason ("writing the output failed: No space left on device"), for the front ends; for a
  // file not opened, the system's reason where it is known ("Too many open files").
  std::string failure_reason;
  std::uint64_t bytes = 0;  // bytes decrypted
  // For an output that was completed: what the check of its structure found (restored_check.h):
  // the verdict, the type it was checked as, the key bytes its facts tested, and for a mismatch
  // what contradicts the type.
  TRestoredVerdict verdict = TRestoredVerdict::Unchecked;
  std::string signature;
  std::string content_type;  // the type the content was checked as, when not the name's
  std::uint8_t key_bytes_tested = 0;
  std::string check_reason;
};

class TDecrypterClass {
 public:
  // Derives the key from the first two arguments after the program's own path (or, when there
  // is exactly one, from that encrypted file alone), as ChooseKeyFrom does for every front end
  // (engine/key_choice.h), and shows it through `notice`; a key only a text file's statistics
  // support is offered instead, and taken only when the user accepts it. Without a key (or with
  // the offer declined) HasKey() is false: the front end shows the no-key message and chooses
  // how the program ends. `log_function` runs in blocks of `main_thread`, which must outlive the
  // decrypter (nullptr: at once, on the caller's thread).
  TDecrypterClass(TLogFunction log_function, const std::vector<std::string>& arguments, TUserNotice& notice,
                  TMainThread* main_thread = nullptr);
  // A decrypter with a key that is already known, and where it came from.
  TDecrypterClass(TLogFunction log_function, const TDecryptionKey& key, TKeyOrigin origin = TKeyOrigin::Pair,
                  TMainThread* main_thread = nullptr);
  TDecrypterClass(const TDecrypterClass&) = delete;
  TDecrypterClass& operator=(const TDecrypterClass&) = delete;

  static std::string GetTargettedFileExtensions();
  static std::string GetMalwareName();
  static std::string GetContributions();
  // The decrypter's own settings (not copies); element 0 is "Keep encrypted files".
  const TDecrypterSettings& GetPossibleOptions() const { return availableSettings; }
  // "Keep encrypted files" (element 0 of the settings): while it is on, ProcessFile deletes no
  // encrypted file. The same object the options list holds.
  TDecrypterSetting& GetKeepEncryptedFiles() const { return *availableSettings[0]; }
  const TDecryptionKey& GetDecryptionKey() const { return DecryptionKey; }
  bool HasKey() const { return has_key_; }
  TKeyOrigin KeyOrigin() const { return origin_; }
  bool KeyIsProven() const { return origin_ == TKeyOrigin::Pair; }
  // Only the statistics of text support the key: no encrypted file is deleted, every output is
  // marked as restored with an unproven key.
  bool KeyIsFromText() const { return origin_ == TKeyOrigin::TextStatistics; }
  // A run with an unproven key met a mismatch: from then on no encrypted file is deleted.
  bool DeletionStopped() const { return deletion_stopped_.load(); }

  // Whether the name's extension (after its last full stop, with no separator after it) is one
  // the family gives, ignoring the case of ASCII letters. Looks at the name only.
  static bool FileMatchesCriteria(std::string_view Filename);

  // Decrypts `Filename` into the same folder under its name without the last extension, logs
  // the file's block of lines, checks the output (CheckRestored, from the first and last
  // bytes kept while streaming), and deletes the encrypted file when "Keep encrypted files" is
  // off, the check found no mismatch, the key is proven or this output was verified, and the
  // file is still exactly the one that was decrypted (identity, size, modification and change
  // times). A file with more than one name (hard links) is refused: whoever may link a file can
  // give it a name beside its owner's files. An existing entry of the output name is replaced only when it belongs to the owner
  // of the encrypted file, its name is no encrypted file's name, and the new output passed its
  // check (was verified, with a key only text supports). A file with holes, or one the free
  // space cannot hold, is refused. The path is taken as given: a link named by it is followed.
  // Safe to call from several threads at once for different files. The file is processed on its
  // own (OwnContext).
  TFileResult ProcessFile(const std::string& Filename);
  // The same for the entry `name` of an open folder, through a link only with `follow_link`;
  // `Filename` is the full path the log shows for it. Its lines go to `context.log`, and its
  // decisions that depend on the files before it wait at `context.order`. With the record of a
  // run's outputs, an output that run made is never replaced, and the new output joins the
  // record.
  TFileResult ProcessFile(const TFileContext& context, const platform::Folder& folder, const std::string& name,
                          const std::string& Filename, bool follow_link = false, TOutputRecord* outputs = nullptr);
  // The context of a file processed on its own: its lines go to the log function one by one as
  // they come (Log), and it waits for no other file.
  TFileContext OwnContext();
  // A file the caller holds for the whole run (its log file): never replaced by an output.
  void HoldFile(const platform::FileIdentity& identity);
  // Encrypted files (by the path ProcessFile is given) never deleted in this run, whatever their
  // check says: those that contradicted a key found from the files themselves.
  void KeepEncrypted(const std::vector<std::string>& paths);
  // Off: a file whose output name exists (anything of that name, a link included) is not
  // opened and ends as OutputExists, and no output ever replaces an existing entry. On by default.
  void SetReplaceExistingOutputs(bool replace) { replace_outputs_ = replace; }
  // The disk every output is made, written, named and every encrypted file deleted through: the
  // real one unless a test hands in another, which must outlive the decrypter's use of it.
  void UseDisk(platform::Disk& disk) {
    disk_ = &disk;
    space_.Forget();  // what it knew of the space came from the disk before
  }
  // Where ProcessFile tells how far its files have got (engine/work_counters.h), or nullptr for
  // nowhere; the counters must outlive the decrypter's use of them.
  void CountWorkIn(TWorkCounters* counters) { work_ = counters; }

  void DisableActiveInfection();

  // Hands lines kept for a file (by a context that keeps them) to the log function, in order,
  // in one main-thread block.
  void LogLines(const std::vector<std::string>& lines) const;
  // Where the log function runs; a run's own blocks go there too, so that they keep their order
  // with the log lines.
  TMainThread& MainThread() const { return main_thread_; }

  // XORs `count` bytes with the key, the first byte being at file offset `offset`.
  void DecryptBuffer(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) const;

 private:
  void CreateSettings();
  void DetermineDecryptionKey(const std::vector<std::string>& arguments, TUserNotice& notice);
  void Log(const std::string& text) const;
  static bool IsFileEncrypted(platform::File& input);
  struct TEnds;
  struct TOpenedFile;
  // False when a read or a write failed; `failure` then says which and why. `bytes`: how many
  // were read through, also when it fails.
  bool DecryptStream(platform::File& input, platform::File& output, std::uint64_t size, std::uint64_t& bytes,
                     TEnds& ends, std::string& failure) const;
  // The steps of ProcessFile; each says whether the next one runs, and `result` always holds
  // how the file stands so far.
  std::optional<TOpenedFile> OpenStep(const TFileContext& context, const platform::Folder& folder,
                                      const std::string& name, bool follow_link, TFileResult& result) const;
  void DecryptSteps(const TFileContext& context, TOpenedFile& file, TFileResult& result);
  // Whether the existing output already holds what decrypting the file gives, read side by side
  // and stopped at the first difference; the ends of that content are kept for its check.
  bool OutputAlreadyHolds(TOpenedFile& file, TEnds& ends) const;
  TRefusal OutputRefusal(TOpenedFile& file) const;
  platform::Expected<bool> PlaceOutput(TOpenedFile& file, platform::ReplacementFile& output, bool durable,
                                       bool replace_existing, TFileResult& result) const;
  static bool FindActiveInfection(std::string& folder);
  static bool CleanActiveInfection(const std::string& folder);

  std::vector<std::unique_ptr<TDecrypterSetting>> ownedSettings;
  TDecrypterSettings availableSettings;
  TLogFunction logFunction;
  TDecryptionKey DecryptionKey{};
  TMainThread at_once_;      // the blocks of a decrypter given no main thread
  TMainThread& main_thread_;  // the one given, or at_once_
  TFileOrder alone_;          // the order of a file processed on its own: it waits for nothing
  bool has_key_ = true;
  TKeyOrigin origin_ = TKeyOrigin::Pair;
  std::vector<platform::FileIdentity> held_files_;
  std::unordered_set<std::string> keep_encrypted_;
  bool replace_outputs_ = true;
  platform::Disk* disk_ = &platform::Disk::Real();
  mutable TSpaceLedger space_;  // the free space of the volumes written to
  std::atomic<bool> deletion_stopped_{false};
  TWorkCounters* work_ = nullptr;
};

