#include "engine/decrypter_class.h"

#include <utility>

#include "engine/decrypter_texts.h"
#include "engine/utils.h"
#include "engine/user_notice.h"

TDecrypterClass::TDecrypterClass(TLogFunction log_function, const std::vector<std::string>& arguments,
                                 TUserNotice& notice, TMainThread* main_thread)
    : logFunction(std::move(log_function)), main_thread_(main_thread != nullptr ? *main_thread : at_once_) {
  CreateSettings();
  DetermineDecryptionKey(arguments, notice);
}

TDecrypterClass::TDecrypterClass(TLogFunction log_function, const TDecryptionKey& key, TKeyOrigin origin,
                                 TMainThread* main_thread)
    : logFunction(std::move(log_function)),
      DecryptionKey(key),
      main_thread_(main_thread != nullptr ? *main_thread : at_once_),
      origin_(origin) {
  CreateSettings();
}

void TDecrypterClass::CreateSettings() {
  ownedSettings.push_back(std::make_unique<TDecrypterSetting>(
      std::string(texts::kKeepEncryptedFiles), true, std::string(texts::kKeepEncryptedFilesWarning), true));
  availableSettings = {ownedSettings.back().get()};
}

void TDecrypterClass::DetermineDecryptionKey(const std::vector<std::string>& arguments, TUserNotice& notice) {
  const TKeyChoice choice = ChooseKeyFrom(KeySourceFromArguments(arguments));
  if (!choice.key) {
    has_key_ = false;
    return;
  }
  const std::string key_text = KeyText(*choice.key);
  // No check can prove a key from text: only the user's judgement of its evidence makes it the key.
  if (choice.origin == TKeyOrigin::TextStatistics && !notice.OfferUnprovenKey(key_text, UnprovenKeyMessage(choice))) {
    has_key_ = false;
    return;
  }
  DecryptionKey = *choice.key;
  origin_ = choice.origin;
  if (choice.origin != TKeyOrigin::TextStatistics) {
    notice.ShowKeyFound(key_text, FillIn(texts::kKeyFoundMessage, "%s", key_text));
  }
}

std::string TDecrypterClass::GetTargettedFileExtensions() { return std::string(texts::kTargettedExtensions); }
std::string TDecrypterClass::GetMalwareName() { return std::string(texts::kMalwareName); }
std::string TDecrypterClass::GetContributions() { return std::string(texts::kContributions); }

bool TDecrypterClass::FileMatchesCriteria(std::string_view Filename) { return HasTargetedExtension(Filename); }

void TDecrypterClass::Log(const std::string& text) const {
  // The caller need not wait for the line to be shown: the window gathers lines and shows them
  // in batches, in order.
  main_thread_.QueueBlock([this, text] { logFunction(text); });
}

TFileContext TDecrypterClass::OwnContext() {
  return {[this](const std::string& line) { Log(line); }, alone_};
}

void TDecrypterClass::LogLines(const std::vector<std::string>& lines) const {
  if (lines.empty()) return;
  main_thread_.QueueBlock([this, lines] {
    for (const std::string& line : lines) logFunction(line);
  });
}

void TDecrypterClass::DisableActiveInfection() {
  Log(std::string(texts::kLookingForInfection));
  std::string folder;
  if (FindActiveInfection(folder)) {
    Log(FillIn(texts::kInfectionFound, "%s", folder));
    Log(std::string(CleanActiveInfection(folder) ? texts::kInfectionCleaned : texts::kInfectionNotCleaned));
  } else {
    Log(std::string(texts::kNoInfection));
  }
  Log(std::string());
}

// This family leaves nothing running behind it.
bool TDecrypterClass::FindActiveInfection(std::string& /*folder*/) { return false; }
bool TDecrypterClass::CleanActiveInfection(const std::string& /*folder*/) { return false; }
