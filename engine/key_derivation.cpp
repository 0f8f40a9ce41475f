#include "engine/key_derivation.h"

#include <utility>

#include "engine/file_head.h"
#include "engine/file_names.h"
#include "engine/file_signatures.h"
#include "engine/key_search.h"
#include "engine/utils.h"
#include "platform/file_system.h"

namespace {

bool ReadSample(platform::File& file, std::array<std::uint8_t, kKeySampleLength>& sample) {
  std::size_t got = 0;
  while (got < sample.size()) {
    const std::int64_t n = file.Read(sample.data() + got, sample.size() - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TPairKey DerivePairKey(const std::string& first, const std::string& second) {
  const auto failed = [](std::string why) { return TPairKey{std::nullopt, std::move(why)}; };
  for (const std::string* path : {&first, &second}) {
    if (path->empty()) return failed("a file of the pair is not named");
    if (platform::DirectoryExists(*path)) return failed(PrintableName(*path) + " is a folder, not a file");
    if (!platform::FileExists(*path)) return failed(PrintableName(*path) + ": no such file");
  }

  const std::string* encrypted = nullptr;
  const std::string* counterpart = nullptr;
  if (HasTargetedExtension(first)) {
    encrypted = &first;
    counterpart = &second;
  }
  if (HasTargetedExtension(second)) {
    encrypted = &second;
    counterpart = &first;
  }
  if (encrypted == nullptr) return failed("neither file of the pair ends in .zonk, so neither is an encrypted file");

  platform::FileStatus e_status;
  platform::FileStatus c_status;
  auto e_file = platform::OpenExclusiveForReading(*encrypted, &e_status);
  if (!e_file) return failed("cannot open " + PrintableName(*encrypted) + " (" + platform::LastSystemError().Reason() + ")");
  auto c_file = platform::OpenExclusiveForReading(*counterpart, &c_status);
  // Where the exclusive open cannot see our own first open (no lease support), the identity
  // still tells that the pair is one file.
  if (!c_file || e_status.identity == c_status.identity) {
    if (platform::IdentityOf(*counterpart) == e_status.identity) return failed("both names are the same file");
    return failed("cannot open " + PrintableName(*counterpart) + " (" + platform::LastSystemError().Reason() + ")");
  }
  for (const auto& [path, status] : {std::pair{encrypted, &e_status}, std::pair{counterpart, &c_status}}) {
    if (status->size < kKeySampleLength) {
      return failed(PrintableName(*path) + " is shorter than 640 bytes (" + std::to_string(status->size) + " bytes)");
    }
  }

  std::array<std::uint8_t, kKeySampleLength> e{};
  std::array<std::uint8_t, kKeySampleLength> c{};
  if (!ReadSample(*e_file, e)) return failed("cannot read the first 640 bytes of " + PrintableName(*encrypted));
  if (!ReadSample(*c_file, c)) return failed("cannot read the first 640 bytes of " + PrintableName(*counterpart));

  std::array<std::uint8_t, kKeySampleLength> k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(e[i] ^ c[i]);
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i] != k[i % 8]) {
      return failed("the first 640 bytes of the two files do not give a key that repeats every 8 bytes (first "
                    "break at byte " + std::to_string(i) + "): they are not an encrypted file and its original");
    }
  }
  TDecryptionKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = k[i];
  return {key, {}};
}

std::optional<TDecryptionKey> DeriveKeyFromPair(const std::string& first, const std::string& second) {
  return DerivePairKey(first, second).key;
}

std::optional<TDecryptionKey> DeriveKeyFromEncryptedFile(const std::string& encrypted) {
  if (!HasTargetedExtension(encrypted)) return std::nullopt;
  platform::FileStatus status;
  auto file = platform::OpenExclusiveForReading(encrypted, &status);
  if (!file) return std::nullopt;
  const auto ends = ReadFileEnds(*file, status.size, kSearchHeadLength, kSearchTailLength);
  if (!ends) return std::nullopt;
  return KeyFromSingleFile(encrypted, ends->head, ends->tail, ends->size);
}

std::string KeyText(const TDecryptionKey& key) {
  return BytesToHex(key.data(), static_cast<std::int32_t>(key.size()) - 1);
}

std::optional<TDecryptionKey> ParseKeyText(const std::string& text) {
  const auto bytes = HexToBytes(text);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  TDecryptionKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>((*bytes)[i]);
  return key;
}
