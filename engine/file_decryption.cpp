// Decryption of one file: streamed through one buffer into a replacement file that takes the
// output name only once every byte is written and its leading bytes have been checked.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "engine/decrypter_class.h"
#include "engine/decrypter_texts.h"
#include "engine/utils.h"
#include "platform/file_system.h"

namespace {

// Larger than the family's 10240-byte chunks: fewer system calls, and still fixed per file.
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

}  // namespace

// The first decrypted bytes of a file, kept while it streams through, for the check.
struct TDecrypterClass::THead {
  std::array<std::uint8_t, kSignatureHeadLength> bytes{};
  std::size_t size = 0;

  void Keep(const std::uint8_t* data, std::size_t count) {
    const std::size_t taken = std::min(count, bytes.size() - size);
    std::memcpy(bytes.data() + size, data, taken);
    size += taken;
  }
  std::span<const std::uint8_t> Bytes() const { return {bytes.data(), size}; }
};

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

// Both files come freshly opened, so both stand at offset 0.
bool TDecrypterClass::DecryptStream(platform::File& input, platform::File& output, std::uint64_t size,
                                    std::uint64_t& bytes, THead& head) const {
  // A multiple of 8, so every chunk but a short read starts on a key boundary; offsets are
  // carried across reads anyway. Small files get a small buffer.
  const std::size_t chunk = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxChunk) + 7) / 8 * 8, 8, kMaxChunk);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
  std::uint64_t offset = 0;
  for (;;) {
    const std::int64_t got = input.Read(buffer.get(), chunk);
    if (got < 0) return false;
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    DecryptBuffer(buffer.get(), count, offset);
    // Short reads may deliver the head in pieces.
    if (head.size < head.bytes.size()) head.Keep(buffer.get(), count);
    if (!output.WriteAll(buffer.get(), count)) return false;
    offset += count;
  }
  bytes = offset;
  return true;
}

// Whether the entry `output` may be (re)created without harm: a missing name or a link (the link
// itself is replaced, never written through) may; a folder, a read-only file, a file this user
// may not write, the input itself, a file the run holds (its log file), or a file in use
// elsewhere may not.
bool TDecrypterClass::OutputMayBeReplaced(const platform::Folder& folder, const std::string& output,
                                          const platform::FileIdentity& input) const {
  const auto existing = folder.StatusOf(output);
  if (!existing) return true;
  switch (folder.KindOf(output)) {
    case platform::EntryKind::Link:
      return true;
    case platform::EntryKind::File:
      if ((existing->permissions & 0222) == 0 || !folder.MayWrite(output)) return false;
      if (existing->identity == input) return false;
      if (std::find(held_files_.begin(), held_files_.end(), existing->identity) != held_files_.end()) return false;
      return !folder.IsHeldOpenElsewhere(output);
    default:
      return false;
  }
}

void TDecrypterClass::HoldFile(const platform::FileIdentity& identity) { held_files_.push_back(identity); }

TFileResult TDecrypterClass::ProcessFile(const std::string& Filename) {
  std::string name;
  auto folder = platform::Folder::OpenParentOf(Filename, name);
  if (!folder) return {};
  return ProcessFile(*folder, name, Filename, /*follow_link=*/true);
}

// One file, step by step: (with outputs not to be replaced, look for one), open, choose the
// output, decrypt into it, check it, put it in place, delete the encrypted file. Each step
// answers whether the next one runs.
TFileResult TDecrypterClass::ProcessFile(const platform::Folder& folder, const std::string& name,
                                         const std::string& Filename, bool follow_link) {
  TFileResult result;
  if (!replace_outputs_) {
    const std::string output_name = OutputNameFor(name);
    if (output_name != name && folder.KindOf(output_name) != platform::EntryKind::Missing) {
      result.outcome = TFileOutcome::OutputExists;
      return result;
    }
  }
  platform::FileStatus status;
  auto input = folder.OpenForReading(name, follow_link, status);
  if (!input) return result;
  try {
    Log(std::string(texts::kEncryptedFile) + PrintableName(Filename));
    if (!IsFileEncrypted(*input)) {
      result.outcome = TFileOutcome::NotEncrypted;
      Log(std::string(texts::kNotEncrypted));
    } else {
      result.outcome = TFileOutcome::OutputNotCreated;
      try {
        DecryptInto(folder, name, Filename, *input, status, result);
      } catch (...) {
        // Ends the output steps; the file's block is still closed below.
      }
    }
    Log(std::string());
  } catch (...) {
    // Nothing leaves ProcessFile: a failing log function ends this file only.
  }
  return result;
}

void TDecrypterClass::DecryptInto(const platform::Folder& folder, const std::string& name,
                                  const std::string& Filename, platform::File& input,
                                  const platform::FileStatus& status, TFileResult& result) {
  const std::string output_name = OutputNameFor(name);
  if (output_name == name || !OutputMayBeReplaced(folder, output_name, status.identity)) return;
  auto output = platform::ReplacementFile::Create(folder, output_name, &status);
  if (!output) return;

  Log(std::string(texts::kDecryptedFile) + PrintableName(OutputNameFor(Filename)));
  result.outcome = TFileOutcome::Failed;
  const auto fail = [&] {
    result.bytes = 0;
    output->Discard();
    Log(std::string(texts::kFailure));
  };
  THead head;
  if (!DecryptStream(input, output->Content(), status.size, result.bytes, head)) return fail();

  // A head its type rules out means a wrong key, or a file this family did not encrypt (or
  // encrypted twice): the output is still written, but the encrypted file is the only way back.
  const TCheckResult check = CheckRestoredFile(output_name, head.Bytes(), result.bytes);
  const bool delete_input = !availableSettings[0]->IsEnabled() && check.verdict != TCheckVerdict::Mismatch;
  // The output must be on stable storage before the only other copy of the data goes.
  if (!output->Commit(/*durable=*/delete_input, /*replace_existing=*/replace_outputs_)) return fail();
  result.outcome = TFileOutcome::Decrypted;
  result.verdict = check.verdict;
  result.signature = check.signature;
  // Only the file that was decrypted, as it was decrypted: one that changed meanwhile, is
  // read-only or is in use stays.
  if (delete_input && folder.DeleteIfUnchanged(name, input, status.identity, result.bytes)) {
    result.outcome = TFileOutcome::DecryptedAndDeleted;
    Log(std::string(texts::kDeletedEncryptedFile) + PrintableName(Filename));
  }
  Log(std::string(texts::kSuccess));
}
