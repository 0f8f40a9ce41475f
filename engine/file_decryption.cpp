// Decryption of one file: streamed through one buffer into a replacement file that takes the
// output name only once every byte is written and the output has been checked.
#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "engine/chunk_pipeline.h"
#include "engine/decrypter_class.h"
#include "engine/decrypter_texts.h"
#include "engine/deletion_rule.h"
#include "engine/outcome_lines.h"
#include "engine/io_buffer.h"
#include "engine/utils.h"
#include "platform/file_system.h"

// The first and the last decrypted bytes of a file, as much as the check reads, kept while it
// streams through, so the check of the output reads nothing twice.
struct TDecrypterClass::TEnds {
  static constexpr std::size_t kHeadLength = kCheckHeadLength;
  static constexpr std::size_t kEndLength = kCheckTailLength;
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tail;  // the last bytes, in order

  void Keep(const std::uint8_t* data, std::size_t count) {
    if (head.size() < kHeadLength) {
      head.insert(head.end(), data, data + std::min(count, kHeadLength - head.size()));
    }
    if (count >= kEndLength) {
      tail.assign(data + count - kEndLength, data + count);
      return;
    }
    const std::size_t overflow = tail.size() + count > kEndLength ? tail.size() + count - kEndLength : 0;
    tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(overflow));
    tail.insert(tail.end(), data, data + count);
  }
  std::span<const std::uint8_t> Head() const { return head; }
  std::span<const std::uint8_t> Tail() const { return tail; }
};

// The encrypted file as opened, and its output's name.
struct TDecrypterClass::TOpenedFile {
  const platform::Folder* folder;
  std::string name;
  std::string Filename;
  platform::File input;
  platform::FileStatus status;
  std::string output_name;
  // What stood under the output name when the file was opened: one look serves the steps that
  // decide whether and how the output may be written (the commit looks again where it replaces).
  std::optional<platform::FileStatus> output_seen;
  TOutputRecord* outputs = nullptr;  // of the run, when it keeps one
  std::uint64_t streamed = 0;        // bytes read through, already in the work counters
};

namespace {

// The steps whose failure TFileResult::failure names.
constexpr const char* kCreateFailed = "creating the output failed: ";
constexpr const char* kReadFailed = "reading the encrypted file failed: ";
constexpr const char* kWriteFailed = "writing the output failed: ";
constexpr const char* kFlushFailed = "flushing the output to disk failed: ";
constexpr const char* kNamingFailed = "giving the output its name failed: ";
constexpr const char* kFolderFlushFailed = "flushing its folder to disk failed: ";

}  // namespace

void TDecrypterClass::DecryptBuffer(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) const {
  std::uint8_t key[8];
  for (std::size_t i = 0; i < 8; ++i) key[i] = DecryptionKey[(offset + i) % 8];
  std::uint64_t word;
  std::memcpy(&word, key, sizeof word);
  std::size_t i = 0;
  // Four words per step: the compiler turns this into vector instructions.
  for (; i + 32 <= count; i += 32) {
    std::uint64_t block[4];
    std::memcpy(block, buffer + i, sizeof block);
    for (std::uint64_t& part : block) part ^= word;
    std::memcpy(buffer + i, block, sizeof block);
  }
  for (; i + 8 <= count; i += 8) {
    std::uint64_t block;
    std::memcpy(&block, buffer + i, sizeof block);
    block ^= word;
    std::memcpy(buffer + i, &block, sizeof block);
  }
  for (; i < count; ++i) buffer[i] = static_cast<std::uint8_t>(buffer[i] ^ key[i % 8]);
}

bool TDecrypterClass::IsFileEncrypted(platform::File& /*input*/) {
  // Encrypted files of this family carry no marker; the extension test of the caller decides.
  return true;
}

// Both files come freshly opened, so both stand at offset 0. The input is held as it was when
// its status was taken, so reading stops at that size: a small file costs one read. Should it
// have grown since, the rest is not decrypted and the changed size keeps it from deletion.
bool TDecrypterClass::DecryptStream(platform::File& input, platform::File& output, std::uint64_t size,
                                    std::uint64_t& bytes, TEnds& ends, std::string& failure) const {
  // The reason is taken on the thread that met the error, whose error it is.
  const auto failed = [](std::string& reason, const char* step) {
    reason = std::string(step) + platform::LastSystemError().Reason();
    return false;
  };
  // Larger than the family's 10240-byte chunks and a multiple of 8, so every chunk but a short
  // read starts on a key boundary; offsets are carried across reads anyway.
  if (size >= kPipelinedSize) {
    // A second thread reads and decrypts the chunks ahead while this one writes: the two copies
    // between the page cache and user memory overlap.
    std::uint64_t read_offset = 0;
    std::uint64_t written = 0;
    std::string read_failure;  // the reading thread's own
    std::string write_failure;
    const bool done = PipeChunks(
        kIoChunk, kPipelineBuffers,
        [&](std::uint8_t* data, std::size_t capacity) -> std::int64_t {
          if (read_offset >= size) return 0;
          const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - read_offset));
          const std::int64_t got = input.Read(data, want);
          if (got < 0) failed(read_failure, kReadFailed);
          if (got <= 0) return got;  // 0: shorter than it was, which the size check before deletion sees
          DecryptBuffer(data, static_cast<std::size_t>(got), read_offset);
          read_offset += static_cast<std::uint64_t>(got);
          return got;
        },
        [&](std::uint8_t* data, std::size_t count) {
          ends.Keep(data, count);
          if (!output.WriteAll(data, count)) return failed(write_failure, kWriteFailed);
          written += count;
          if (work_) work_->bytes.fetch_add(count, std::memory_order_relaxed);
          return true;
        });
    bytes = written;
    failure = read_failure.empty() ? write_failure : read_failure;
    return done;
  }
  const TIoBuffer buffer(size);
  std::uint64_t offset = 0;
  while (offset < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.Size(), size - offset));
    const std::int64_t got = input.Read(buffer.Data(), want);
    if (got < 0) {
      bytes = offset;
      return failed(failure, kReadFailed);
    }
    if (got == 0) break;  // shorter than it was: the size check before deletion sees it
    const auto count = static_cast<std::size_t>(got);
    DecryptBuffer(buffer.Data(), count, offset);
    ends.Keep(buffer.Data(), count);
    if (!disk_->Write(output, buffer.Data(), count)) {
      bytes = offset;
      return failed(failure, kWriteFailed);
    }
    offset += count;
    if (work_) work_->bytes.fetch_add(count, std::memory_order_relaxed);
  }
  bytes = offset;
  return true;
}

// Why the output of `file` may not be started, or None. A file with more than one name is not
// decrypted at all (see below). An existing entry of the output name
// stays when another owner's (in a shared folder anyone may plant a name beside another user's
// file), when the name itself is an encrypted file's (that file may be the only copy), or when
// it is a folder, read-only, unwritable, the input itself, a record of the run, an output the
// run made from another encrypted file, or in use elsewhere; a link of the same owner is replaced itself, never written
// through.
TRefusal TDecrypterClass::OutputRefusal(TOpenedFile& file) const {
  // Anyone who may link a file can give it a name beside someone else's, and the file still
  // shows its own owner: the owner rule below would then let a stranger's name replace, or
  // create, that owner's files. Only a file's one and only name is taken as its owner's word.
  if (file.status.links > 1) return TRefusal::InputHasOtherNames;
  if (file.input.HasHoles(file.status)) return TRefusal::HasHoles;
  if (const auto& existing = file.output_seen) {
    if (FileMatchesCriteria(file.output_name)) return TRefusal::OutputIsEncryptedName;
    if (existing->owner != file.status.owner) return TRefusal::OutputOwnedByOther;
    switch (file.folder->KindOf(file.output_name)) {
      case platform::EntryKind::Link: break;
      case platform::EntryKind::File:
        if ((existing->permissions & 0222) == 0 || !file.folder->MayWrite(file.output_name) ||
            existing->identity == file.status.identity ||
            std::find(held_files_.begin(), held_files_.end(), existing->identity) != held_files_.end() ||
            (file.outputs && file.outputs->MadeFromAnother(existing->identity, file.status.identity)) ||
            file.folder->IsHeldOpenElsewhere(file.output_name)) {
          return TRefusal::OutputNotReplaceable;
        }
        break;
      default: return TRefusal::OutputNotReplaceable;
    }
  }
  if (!space_.Admit(*disk_, *file.folder, file.status.size)) return TRefusal::NoSpace;
  return TRefusal::None;
}

void TDecrypterClass::HoldFile(const platform::FileIdentity& identity) { held_files_.push_back(identity); }

void TDecrypterClass::KeepEncrypted(const std::vector<std::string>& paths) {
  keep_encrypted_.insert(paths.begin(), paths.end());
}

TFileResult TDecrypterClass::ProcessFile(const std::string& Filename) {
  std::string name;
  auto folder = platform::Folder::OpenParentOf(Filename, name);
  if (!folder) return {};
  return ProcessFile(OwnContext(), *folder, name, Filename, /*follow_link=*/true);
}

namespace {

// One file in the work counters, from its start to its end, where the part of its size not yet
// counted is added.
class TWorkTally {
 public:
  TWorkTally(TWorkCounters* counters, std::function<std::uint64_t()> rest)
      : counters_(counters), rest_(std::move(rest)) {
    if (counters_) counters_->files_in_work.fetch_add(1, std::memory_order_relaxed);
  }
  ~TWorkTally() {
    if (!counters_) return;
    try {
      counters_->bytes.fetch_add(rest_(), std::memory_order_relaxed);
    } catch (...) {
      // A display's figure is not worth a failure of the file.
    }
    counters_->files_in_work.fetch_sub(1, std::memory_order_relaxed);
  }
  TWorkTally(const TWorkTally&) = delete;
  TWorkTally& operator=(const TWorkTally&) = delete;

 private:
  TWorkCounters* counters_;
  std::function<std::uint64_t()> rest_;
};

// Out of handles while other files are in work (a pool): waits for one of them to let go of its
// own, true when it is worth trying again.
bool HandleMayComeFree(const platform::SystemError& error, TFileOrder& order) {
  return platform::IsOutOfHandles(error) && order.WaitForHandle();
}

// The closing line of a file's block, also after a step failed: a log function that fails here
// too ends nothing more.
void CloseBlock(const std::function<void()>& log_empty_line) noexcept {
  try {
    log_empty_line();
  } catch (...) {
  }
}

}  // namespace

// One file, step by step: open, decrypt into the unnamed output keeping its ends, check, commit,
// delete. `result` says at every moment how far the file got; whatever a step throws (a failing
// log function) ends the steps there, and nothing leaves ProcessFile.
TFileResult TDecrypterClass::ProcessFile(const TFileContext& context, const platform::Folder& folder,
                                         const std::string& name, const std::string& Filename, bool follow_link,
                                         TOutputRecord* outputs) {
  TFileResult result;
  std::optional<TOpenedFile> file;
  const TWorkTally tally(work_, [&]() -> std::uint64_t {
    if (file) return file->status.size - std::min(file->status.size, file->streamed);
    // Not opened: its size still counts as met, so that the bytes done reach the total.
    const auto status = folder.StatusOf(name);
    return status ? status->size : 0;
  });
  try {
    file = OpenStep(context, folder, name, follow_link, result);
    if (!file) return result;
    file->Filename = Filename;
    file->outputs = outputs;
    context.log(std::string(texts::kEncryptedFile) + PrintableName(Filename));
    if (!IsFileEncrypted(file->input)) {
      result.outcome = TFileOutcome::NotEncrypted;
      context.log(std::string(texts::kNotEncrypted));
    } else {
      DecryptSteps(context, *file, result);
      for (const std::string& line : OutcomeLines(result, OutputNameFor(Filename), KeyIsFromText())) context.log(line);
    }
  } catch (...) {
    // The outcome stands as the last step that ran left it.
  }
  if (file) CloseBlock([&] { context.log(std::string()); });
  return result;
}

// With outputs not to be replaced, an existing one means the file is not even opened.
std::optional<TDecrypterClass::TOpenedFile> TDecrypterClass::OpenStep(const TFileContext& context,
                                                                      const platform::Folder& folder,
                                                                      const std::string& name, bool follow_link,
                                                                      TFileResult& result) const {
  if (!replace_outputs_ && OutputNameTaken(folder, name)) {
    result.outcome = TFileOutcome::OutputExists;
    return std::nullopt;
  }
  platform::FileStatus status;
  auto input = folder.OpenForReading(name, follow_link, status);
  while (!input) {
    const platform::SystemError error = platform::LastSystemError();
    if (HandleMayComeFree(error, context.order)) {
      input = folder.OpenForReading(name, follow_link, status);
      continue;
    }
    // Other refusals (in use, no permission, no regular file) stay unexplained, as they were.
    if (platform::IsOutOfHandles(error)) result.failure_reason = error.Reason();
    return std::nullopt;
  }
  TOpenedFile file{&folder, name, {}, std::move(*input), status, OutputNameFor(name), std::nullopt};
  file.output_seen = folder.StatusOf(file.output_name);
  return file;
}

// Commits the output. With a run's record, another file of the run may have placed its output
// under the same name since the file was opened: that output is not replaced (refusal
// OutputNotReplaceable), and the one placed here joins the record.
platform::Expected<bool> TDecrypterClass::PlaceOutput(TOpenedFile& file, platform::ReplacementFile& output,
                                                      bool durable, bool replace_existing,
                                                      TFileResult& result) const {
  // The flush of the content, the slow part of a commit, is done before the hold. An output
  // whose flush failed counts as not written: its data may be lost already, and a flush that
  // succeeds after a failed one proves nothing of it.
  if (!output.Flush()) {
    const platform::SystemError error = platform::LastSystemError();
    result.failure_reason = kFlushFailed + error.Reason();
    return error;
  }
  // A name that was free when the file was opened is taken only while it is still free: whatever
  // took it since (another file of the run, another process) passed none of the looks at an
  // existing output, so it is never replaced, and no look at it is needed here.
  const bool replaces = replace_existing && file.output_seen.has_value();
  if (!file.outputs) return output.Commit(durable, replaces);
  const auto made = output.Content().Status();
  const auto hold = file.outputs->HoldPlacements(file.folder->Identity(), file.output_name);
  const auto existing = replaces ? file.folder->StatusOf(file.output_name) : std::nullopt;
  if (existing && file.outputs->MadeFromAnother(existing->identity, file.status.identity)) {
    result.refusal = TRefusal::OutputNotReplaceable;
    return false;
  }
  auto placed = output.Commit(durable, replaces);
  if (!placed && !replaces && platform::IsNameTaken(placed.Error())) {
    // Taken since it was looked at: by an output of the run, which is not to be replaced.
    const auto taken = file.folder->StatusOf(file.output_name);
    if (taken && file.outputs->MadeFromAnother(taken->identity, file.status.identity)) {
      result.refusal = TRefusal::OutputNotReplaceable;
      return false;
    }
  }
  if (placed) {
    if (existing) file.outputs->Retire(existing->identity);  // replaced: its number is free
    if (made) {
      file.outputs->Add(made->identity, file.status.identity);
    } else if (const auto now = file.folder->StatusOf(file.output_name)) {
      file.outputs->Add(now->identity, file.status.identity);
    }
  }
  return placed;
}

// Read side by side in chunks, the existing output against the decrypted input, without moving
// the input's position; a file of another size, a link or anything but a regular file differs.
bool TDecrypterClass::OutputAlreadyHolds(TOpenedFile& file, TEnds& ends) const {
  if (!file.output_seen || file.folder->KindOf(file.output_name) != platform::EntryKind::File) return false;
  platform::FileStatus status;
  auto existing = file.folder->OpenForReading(file.output_name, /*follow_link=*/false, status);
  if (!existing || status.size != file.status.size || status.identity == file.status.identity) return false;
  const TIoBuffer decrypted(file.status.size), found(file.status.size);
  for (std::uint64_t offset = 0; offset < file.status.size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(decrypted.Size(), file.status.size - offset));
    const std::int64_t got = file.input.ReadAt(offset, decrypted.Data(), want);
    if (got <= 0) return false;
    const auto count = static_cast<std::size_t>(got);
    std::size_t have = 0;
    while (have < count) {
      const std::int64_t more = existing->ReadAt(offset + have, found.Data() + have, count - have);
      if (more <= 0) return false;
      have += static_cast<std::size_t>(more);
    }
    DecryptBuffer(decrypted.Data(), count, offset);
    if (std::memcmp(decrypted.Data(), found.Data(), count) != 0) return false;
    ends.Keep(decrypted.Data(), count);
    offset += count;
  }
  return true;
}

namespace {

void TakeCheck(TRestoredCheck check, TFileResult& result) {
  result.verdict = check.verdict;
  result.signature = std::move(check.type);
  result.content_type = std::move(check.content_type);
  result.key_bytes_tested = check.key_bytes_tested;
  result.check_reason = std::move(check.reason);
}

}  // namespace

void TDecrypterClass::DecryptSteps(const TFileContext& context, TOpenedFile& file, TFileResult& result) {
  result.outcome = TFileOutcome::OutputNotCreated;
  if (file.output_name == file.name) {
    result.refusal = TRefusal::NoOutputName;
    return;
  }
  // A rerun over restored files: an output that already holds what this file decrypts to is
  // left as it is, whatever its mode, unless that content fails its check.
  if (TEnds found; OutputAlreadyHolds(file, found)) {
    TakeCheck(CheckRestored(file.output_name, TRestoredEnds{found.Head(), found.Tail(), file.status.size}), result);
    if (result.verdict != TRestoredVerdict::Mismatch) {
      result.outcome = TFileOutcome::AlreadyRestored;
      return;
    }
    // A mismatch all the same: with a key no pair proved it stops the deletions after it in
    // walk order, as one written now would.
    if (!KeyIsProven() && !GetKeepEncryptedFiles().IsEnabled()) context.order.WaitForEarlierVerdicts();
    if (!KeyIsProven()) deletion_stopped_.store(true);
    result.outcome = TFileOutcome::Decrypted;
    result.bytes = file.status.size;
    context.log(std::string(texts::kDecryptedFile) + PrintableName(OutputNameFor(file.Filename)));
    return;
  }
  result.refusal = OutputRefusal(file);
  if (result.refusal != TRefusal::None) return;
  const auto create = [&] { return disk_->CreateReplacement(*file.folder, file.output_name, &file.status); };
  std::optional<platform::Expected<platform::ReplacementFile>> made(create());
  while (!*made && HandleMayComeFree(made->Error(), context.order)) made.emplace(create());
  auto& output = *made;
  if (!output) {
    result.failure_reason = kCreateFailed + output.Error().Reason();
    return;
  }

  context.log(std::string(texts::kDecryptedFile) + PrintableName(OutputNameFor(file.Filename)));
  result.outcome = TFileOutcome::Failed;
  const auto fail = [&](TFileOutcome outcome) {
    result.outcome = outcome;
    result.bytes = 0;
    output->Discard();
    context.log(std::string(texts::kFailure));
  };
  TEnds ends;
  const bool streamed =
      DecryptStream(file.input, output->Content(), file.status.size, result.bytes, ends, result.failure_reason);
  file.streamed = result.bytes;
  if (!streamed) return fail(TFileOutcome::Failed);

  // Structure its type rules out means a wrong key, or a file this family did not encrypt (or
  // encrypted twice): the output is still written where nothing else stands, but the encrypted
  // file is the only way back.
  TakeCheck(CheckRestored(file.output_name, TRestoredEnds{ends.Head(), ends.Tail(), result.bytes}), result);
  const bool mismatch = result.verdict == TRestoredVerdict::Mismatch;
  // With a key no pair proved, a mismatch stops the deletions of the files after it in walk
  // order: in a pool, a file whose decision that can change (a verified one) or that stops the
  // ones after it (a mismatch) waits for the verdicts of the files before it. Any other verdict
  // keeps its file whatever came before and stops nothing, so it waits for none.
  const bool in_walk_order = !KeyIsProven() && !GetKeepEncryptedFiles().IsEnabled();
  const bool waits = result.verdict == TRestoredVerdict::Verified || mismatch;
  if (in_walk_order && waits) context.order.WaitForEarlierVerdicts();
  if (mismatch && !KeyIsProven()) deletion_stopped_.store(true);
  const TDeletionDecision deletion =
      DecideDeletion({GetKeepEncryptedFiles().IsEnabled(), KeyIsProven(), result.verdict,
                      keep_encrypted_.contains(file.Filename), deletion_stopped_.load(), KeyIsFromText()});
  const bool delete_input = deletion.delete_encrypted;
  if (in_walk_order) context.order.VerdictReached();
  result.kept_for_proof = deletion.kept_for_proof;
  result.kept_reason = deletion.kept_reason;
  // An output in doubt replaces nothing: one that failed its check, or one that only a key from
  // text made and its check did not verify (the existing file may be the right one).
  const bool unproven = KeyIsFromText() && result.verdict != TRestoredVerdict::Verified;
  const bool keeps_existing = mismatch || unproven;
  // The output must be on stable storage before the only other copy of the data goes.
  const auto placed = PlaceOutput(file, *output, /*durable=*/delete_input,
                                  /*replace_existing=*/replace_outputs_ && !keeps_existing, result);
  if (result.refusal == TRefusal::OutputNotReplaceable) return fail(TFileOutcome::OutputNotCreated);
  if (!placed) {
    // Another process took the name after it was looked at: as if it had existed before.
    if (platform::IsNameTaken(placed.Error())) {
      if (keeps_existing) result.refusal = mismatch ? TRefusal::MismatchKeptExisting : TRefusal::UnprovenKeptExisting;
      result.kept_for_proof = false;
      return fail(keeps_existing && replace_outputs_ ? TFileOutcome::Failed : TFileOutcome::OutputExists);
    }
    result.kept_for_proof = false;
    if (result.failure_reason.empty()) {
      // Placed but its folder not flushed: the whole output stands, the encrypted file is kept.
      result.failure_reason = (output->Placed() ? kFolderFlushFailed : kNamingFailed) + placed.Error().Reason();
    }
    return fail(TFileOutcome::Failed);
  }
  result.outcome = TFileOutcome::Decrypted;
  // Only the file that was decrypted, as it was decrypted: one that changed meanwhile (also in
  // place, same size), is read-only or is in use stays.
  if (delete_input && disk_->DeleteIfUnchanged(*file.folder, file.name, file.input, file.status)) {
    if (file.outputs) file.outputs->Retire(file.status.identity);
    result.outcome = TFileOutcome::DecryptedAndDeleted;
    context.log(std::string(texts::kDeletedEncryptedFile) + PrintableName(file.Filename));
  }
}
