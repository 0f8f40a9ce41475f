// Learning the repeating XOR key from one encrypted file and its original, or from one encrypted
// file whose own head and end test every key byte.
//
// The first 640 bytes of the two files are XORed; the result must repeat with period 8, and its
// first 8 bytes are the key. At least one of the two names must bear the family's extension; the
// one that does (the second when both do) is opened first. Both files are opened exclusively, so
// the same file named twice, or a file held open elsewhere, yields no key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using TDecryptionKey = std::array<std::uint8_t, 8>;

inline constexpr std::size_t kKeySampleLength = 640;

// The key of a pair, or why there is none, in plain words naming the file it concerns ("a.zonk
// is shorter than 640 bytes (12 bytes)").
struct TPairKey {
  std::optional<TDecryptionKey> key;
  std::string failure;  // no key: why
};
TPairKey DerivePairKey(const std::string& first, const std::string& second);
std::optional<TDecryptionKey> DeriveKeyFromPair(const std::string& first, const std::string& second);
// The key when `encrypted` bears the family's extension and its own head and end test every key
// byte by themselves (KeyFromSingleFile in key_search.h); opened exclusively, as the pair is.
std::optional<TDecryptionKey> DeriveKeyFromEncryptedFile(const std::string& encrypted);

// The key box text for a key: 16 upper-case hexadecimal digits, key byte 0 first.
std::string KeyText(const TDecryptionKey& key);
// The key from its 16-digit text (either case); std::nullopt for any other text.
std::optional<TDecryptionKey> ParseKeyText(const std::string& text);
