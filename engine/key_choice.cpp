#include "engine/key_choice.h"

#include <utility>

TKeyChoice ChooseKeyFrom(const TKeySource& source) {
  switch (source.kind) {
    case TKeySource::TKind::Pair: {
      TPairKey derived = DerivePairKey(source.first, source.second);
      return {derived.key, TKeyOrigin::Pair, std::move(derived.failure)};
    }
    case TKeySource::TKind::GivenKey: {
      const auto key = ParseKeyText(source.first);
      return {key, TKeyOrigin::GivenKey, key ? std::string() : "a key is 16 hexadecimal digits"};
    }
    case TKeySource::TKind::EncryptedFileAlone:
      break;
  }
  return {DeriveKeyFromEncryptedFile(source.first), TKeyOrigin::EncryptedFileAlone, {}};
}

TKeySource KeySourceFromArguments(const std::vector<std::string>& arguments) {
  const std::string first = arguments.size() > 1 ? arguments[1] : std::string();
  const std::string second = arguments.size() > 2 ? arguments[2] : std::string();
  // Exactly one file: an encrypted one may settle the key by its own leading bytes, but proves
  // it no better than a typed key would.
  if (arguments.size() == 2) return {TKeySource::TKind::EncryptedFileAlone, first, {}};
  return {TKeySource::TKind::Pair, first, second};
}
