#include "engine/key_derivation.h"

#include "engine/decrypter_class.h"
#include "engine/file_head.h"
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

std::optional<TDecryptionKey> DeriveKeyFromPair(const std::string& first, const std::string& second) {
  if (!platform::FileExists(first) || !platform::FileExists(second)) return std::nullopt;

  const std::string* encrypted = nullptr;
  const std::string* counterpart = nullptr;
  if (TDecrypterClass::FileMatchesCriteria(first)) {
    encrypted = &first;
    counterpart = &second;
  }
  if (TDecrypterClass::FileMatchesCriteria(second)) {
    encrypted = &second;
    counterpart = &first;
  }
  if (encrypted == nullptr) return std::nullopt;

  platform::FileStatus e_status;
  platform::FileStatus c_status;
  auto e_file = platform::OpenExclusiveForReading(*encrypted, &e_status);
  if (!e_file) return std::nullopt;
  auto c_file = platform::OpenExclusiveForReading(*counterpart, &c_status);
  if (!c_file) return std::nullopt;
  // Where the exclusive open cannot see our own first open (no lease support), the identity
  // still tells that the pair is one file.
  if (e_status.identity == c_status.identity) return std::nullopt;
  if (e_status.size < kKeySampleLength || c_status.size < kKeySampleLength) return std::nullopt;

  std::array<std::uint8_t, kKeySampleLength> e{};
  std::array<std::uint8_t, kKeySampleLength> c{};
  if (!ReadSample(*e_file, e) || !ReadSample(*c_file, c)) return std::nullopt;

  std::array<std::uint8_t, kKeySampleLength> k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(e[i] ^ c[i]);
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i] != k[i % 8]) return std::nullopt;
  }
  TDecryptionKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = k[i];
  return key;
}

std::optional<TDecryptionKey> DeriveKeyFromEncryptedFile(const std::string& encrypted) {
  if (!TDecrypterClass::FileMatchesCriteria(encrypted)) return std::nullopt;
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
