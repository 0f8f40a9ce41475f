// The decrypter's notices as message boxes owned by no window: the key box ("Decryption key
// found"), the question that offers an unproven key ("Unproven decryption key") and the no-key
// box ("No key found"). EndProcess ends the process at once with the
// exit code; a test derives from this class and makes EndProcess throw instead.
#pragma once

#include "engine/user_notice.h"
#include "ui/dialogs.h"

class TDialogNotice : public TUserNotice {
 public:
  explicit TDialogNotice(TDialogs& dialogs) : dialogs_(dialogs) {}
  void ShowKeyFound(const std::string& key_text, const std::string& message) override;
  bool OfferUnprovenKey(const std::string& key_text, const std::string& message) override;
  void ShowNoKeyFound(const std::string& message) override;
  [[noreturn]] void EndProcess(int exit_code) override;

 private:
  TDialogs& dialogs_;
};
