#include "app/cli/key_step.h"

#include <iostream>

#include "engine/decrypter_texts.h"
#include "engine/key_choice.h"
#include "engine/key_derivation.h"
#include "engine/key_search.h"
#include "engine/utils.h"
#include "run/key_sampling.h"

namespace {

void ShowKey(const TDecryptionKey& key) { std::cerr << "Encryption key: " << KeyText(key) << '\n'; }

// "owner 1000, 3 files in /a, /b": a group of files behind one key, for standard error.
std::string GroupText(const TKeySearch::TGroup& group) {
  std::string owners;
  for (const std::string& owner : group.owners) owners.append(owners.empty() ? "" : ", ").append(owner.empty() ? "unknown" : owner);
  std::string folders;
  for (const std::string& folder : group.folders) folders.append(folders.empty() ? "" : ", ").append(PrintableName(folder));
  std::string text = "key " + KeyText(group.key);
  text.append(": ").append(Counted(group.files, "file")).append(group.owners.size() > 1 ? " of owners " : " of owner ").append(owners);
  return text.append(" in ").append(folders.empty() ? std::string("?") : folders);
}

// The key text files support, with its evidence for a person to judge: the files and bytes, the
// share of valid text per key position, a few first lines decrypted with it.
void ShowUnprovenKey(const TTextKeyEstimate& estimate) {
  std::cerr << "Unproven key from text: " << KeyText(estimate.key) << '\n';
  std::cerr << "Key evidence: " << Counted(estimate.files, "text file") << ", " << estimate.bytes
            << " bytes; valid text per key byte: " << ValidShareText(estimate) << "; no check can prove a key from text\n";
  for (const auto& [name, line] : estimate.first_lines) {
    std::cerr << "  " << PrintableName(name) << ": " << line << '\n';
  }
}

// The key from the encrypted files themselves, with what supports it and the files that
// contradict it.
TStep<TChosenKey> FindKey(const TCliOptions& options, const std::vector<std::string>& objects,
                          const TAbortRequest& abort) {
  const TKeySampling sampling = SampleForKey(objects, abort);
  if (sampling.aborted) return TExitCode{kExitAborted};
  const TKeySearch::TDecision& decision = sampling.decision;
  if (!decision.evidence && decision.competing.size() == 2) {
    Report(std::string("no key could be confirmed: two keys are each supported by a group of the encrypted files") +
           (decision.competing_owners ? ", and the groups belong to different owners" : ""));
    for (const TKeySearch::TGroup& group : decision.competing) std::cerr << "  " << GroupText(group) << '\n';
    Report("choose one with --key KEY, or give an encrypted file and its original with --pair");
    return TExitCode{kExitNoKey};
  }
  if (!decision.evidence && sampling.text_key) {
    ShowUnprovenKey(*sampling.text_key);
    if (options.accept_unproven_key || options.dry_run) {
      return TChosenKey{sampling.text_key->key, TKeyOrigin::TextStatistics, {}};
    }
    Report("no key could be confirmed: only text files give one, and no check can prove it; judge the lines "
           "above (--dry-run shows what would be decrypted), then use it with --accept-unproven-key, or give an "
           "encrypted file and its original with --pair");
    return TExitCode{kExitNoKey};
  }
  if (!decision.evidence) {
    const std::string others = TypesThatWouldSettleIt(sampling.types_read);
    std::string text = "no key could be confirmed from the " + Counted(sampling.files_read, "encrypted file") +
                       " read: together they do not test every key byte; ";
    if (!others.empty()) text.append("an encrypted ").append(others).append(" file, or ");
    text.append("an encrypted file and its original (--pair) would settle it");
    Report(text);
    return TExitCode{kExitNoKey};
  }
  const TKeySearch::TEvidence& evidence = *decision.evidence;
  ShowKey(evidence.key);
  std::string per_type;
  for (const auto& [type, count] : evidence.supporting_per_type) {
    per_type += (per_type.empty() ? "" : ", ") + std::to_string(count) + " " + type;
  }
  std::cerr << "Key evidence: " << evidence.supporting << " of " << sampling.files_read << " encrypted files read agree ("
            << per_type << "); " << evidence.contradicting.size() << " contradict it\n";
  for (std::size_t i = 0; i < evidence.contradicting.size() && i < kNamedFilesCap; ++i) {
    std::cerr << "  contradicts the key: " << PrintableName(evidence.contradicting[i]) << '\n';
  }
  if (evidence.contradicting.size() > kNamedFilesCap) {
    std::cerr << "  and " << evidence.contradicting.size() - kNamedFilesCap << " more\n";
  }
  if (!evidence.contradicting.empty()) {
    std::cerr << "The files that contradict the key are kept encrypted, even with --delete-encrypted\n";
  }
  return TChosenKey{evidence.key, TKeyOrigin::FoundKey, evidence.contradicting};
}

}  // namespace

TStep<TChosenKey> ChooseKey(const TCliOptions& options, const std::vector<std::string>& objects,
                            const TAbortRequest& abort) {
  if (!options.pair && !options.key_text) return FindKey(options, objects, abort);
  // The options have checked the key's digits already.
  const TKeySource source = options.pair ? TKeySource{TKeySource::TKind::Pair, (*options.pair)[0], (*options.pair)[1]}
                                         : TKeySource{TKeySource::TKind::GivenKey, *options.key_text, {}};
  const TKeyChoice choice = ChooseKeyFrom(source);
  if (!choice.key) {
    // Returning (not exiting) lets the records made at the start remove what they created.
    Report(choice.failure);
    std::cerr << texts::kNoKeyMessage << '\n';
    return TExitCode{kExitNoKey};
  }
  ShowKey(*choice.key);
  return TChosenKey{*choice.key, choice.origin, {}};
}
