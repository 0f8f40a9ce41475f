// Decryption of one file: streamed through one buffer into a replacement file that takes the
// output name only once every byte is written.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/decrypter_class.h"
#include "engine/decrypter_texts.h"
#include "platform/file_system.h"

namespace {

// Larger than the family's 10240-byte chunks: fewer system calls, and still fixed per file.
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

// Whether the output name may be (re)created without harm: a missing name or a link (the link
// itself is replaced, never written through) may; a folder, a read-only file, the input itself,
// or a file in use elsewhere may not.
bool OutputMayBeReplaced(const std::string& output, const platform::FileIdentity& input) {
  switch (platform::KindOfEntry(output)) {
    case platform::EntryKind::Missing:
    case platform::EntryKind::Link:
      return true;
    case platform::EntryKind::File: {
      if (platform::IsReadOnlyFile(output)) return false;
      const auto existing = platform::IdentityOf(output);
      if (!existing || *existing == input) return false;
      return !platform::IsHeldOpenElsewhere(output);
    }
    default:
      return false;
  }
}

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

// Both files come freshly opened, so both stand at offset 0.
bool TDecrypterClass::DecryptStream(platform::File& input, platform::File& output, std::uint64_t size,
                                    std::uint64_t& bytes) const {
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
    if (!output.WriteAll(buffer.get(), count)) return false;
    offset += count;
  }
  bytes = offset;
  return true;
}

TFileResult TDecrypterClass::ProcessFile(const std::string& Filename, TLinkPolicy links) {
  TFileResult result;
  try {
    platform::FileStatus status;
    auto input = platform::OpenExclusiveForReading(Filename, links == TLinkPolicy::Follow, &status);
    if (!input) return result;

    Log(std::string(texts::kEncryptedFile) + Filename);
    if (!IsFileEncrypted(*input)) {
      result.outcome = TFileOutcome::NotEncrypted;
      Log(std::string(texts::kNotEncrypted));
    } else {
      result.outcome = TFileOutcome::OutputNotCreated;
      try {
        const std::string output_name = OutputNameFor(Filename);
        if (output_name != Filename && OutputMayBeReplaced(output_name, status.identity)) {
          if (auto output = platform::ReplacementFile::Create(output_name, &status)) {
            Log(std::string(texts::kDecryptedFile) + output_name);
            result.outcome = TFileOutcome::Failed;
            const bool keep = availableSettings[0]->IsEnabled();
            // The output must be on stable storage before the only other copy of the data goes.
            const bool decrypted = DecryptStream(*input, output->Content(), status.size, result.bytes) &&
                                   input->Close() && output->Commit(/*durable=*/!keep);
            if (decrypted) {
              result.outcome = TFileOutcome::Decrypted;
              if (!keep && platform::DeleteFile(Filename)) {
                result.outcome = TFileOutcome::DecryptedAndDeleted;
                Log(std::string(texts::kDeletedEncryptedFile) + Filename);
              }
              Log(std::string(texts::kSuccess));
            } else {
              result.outcome = TFileOutcome::Failed;
              result.bytes = 0;
              output->Discard();
              Log(std::string(texts::kFailure));
            }
          }
        }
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
