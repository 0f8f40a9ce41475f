#include "engine/key_choice.h"

#include <utility>

#include "engine/decrypter_texts.h"
#include "engine/file_head.h"
#include "engine/file_names.h"
#include "engine/utils.h"
#include "platform/file_system.h"

namespace {

// Lines of the dropped text file shown in the key box.
constexpr std::size_t kShownLines = 2;

// The key one encrypted text file's statistics support, opened exclusively as for the other
// keys; no key for any other type, or where its text does not settle every key byte.
TKeyChoice TextKeyOf(const std::string& encrypted) {
  TKeyChoice choice{std::nullopt, TKeyOrigin::EncryptedFileAlone, {}, std::nullopt, {}};
  if (!HasTargetedExtension(encrypted) || !NamesTextType(OutputNameFor(encrypted))) return choice;
  platform::FileStatus status;
  auto file = platform::OpenExclusiveForReading(encrypted, &status);
  if (!file) return choice;
  const auto ends = ReadFileEnds(*file, status.size, kTextHeadLength, 0);
  if (!ends) return choice;
  TTextKeySearch search;
  search.Add(encrypted, ends->head);
  choice.text_evidence = search.Estimate();
  if (!choice.text_evidence) return choice;
  choice.key = choice.text_evidence->key;
  choice.origin = TKeyOrigin::TextStatistics;
  choice.first_lines = DecryptedLines(ends->head, *choice.key, kShownLines);
  return choice;
}

}  // namespace

TKeyChoice ChooseKeyFrom(const TKeySource& source) {
  switch (source.kind) {
    case TKeySource::TKind::Pair: {
      TPairKey derived = DerivePairKey(source.first, source.second);
      return {derived.key, TKeyOrigin::Pair, std::move(derived.failure), std::nullopt, {}};
    }
    case TKeySource::TKind::GivenKey: {
      const auto key = ParseKeyText(source.first);
      return {key, TKeyOrigin::GivenKey, key ? std::string() : "a key is 16 hexadecimal digits", std::nullopt, {}};
    }
    case TKeySource::TKind::EncryptedFileAlone:
      break;
  }
  if (const auto key = DeriveKeyFromEncryptedFile(source.first)) {
    return {key, TKeyOrigin::EncryptedFileAlone, {}, std::nullopt, {}};
  }
  return TextKeyOf(source.first);
}

std::string UnprovenKeyMessage(const TKeyChoice& choice) {
  std::string lines;
  for (const std::string& line : choice.first_lines) {
    lines.append(lines.empty() ? "" : "\r\n").append("    ").append(line.empty() ? "(an empty line)" : line);
  }
  std::string text(texts::kUnprovenKeyMessage);
  text = FillIn(text, "%key%", choice.key ? KeyText(*choice.key) : std::string());
  if (choice.text_evidence) {
    text = FillIn(text, "%bytes%", std::to_string(choice.text_evidence->bytes));
    text = FillIn(text, "%shares%", ValidShareText(*choice.text_evidence));
  }
  return FillIn(text, "%lines%", lines);
}

TKeySource KeySourceFromArguments(const std::vector<std::string>& arguments) {
  const std::string first = arguments.size() > 1 ? arguments[1] : std::string();
  const std::string second = arguments.size() > 2 ? arguments[2] : std::string();
  // Exactly one file: an encrypted one may settle the key by its own leading bytes, but proves
  // it no better than a typed key would.
  if (arguments.size() == 2) return {TKeySource::TKind::EncryptedFileAlone, first, {}};
  return {TKeySource::TKind::Pair, first, second};
}
