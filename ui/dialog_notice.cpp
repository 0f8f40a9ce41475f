#include "ui/dialog_notice.h"

#include <cstdio>
#include <cstdlib>

#include "engine/decrypter_texts.h"

void TDialogNotice::ShowKeyFound(const std::string& /*key_text*/, const std::string& message) {
  dialogs_.ShowMessage(nullptr, QString::fromUtf8(texts::kKeyFoundCaption), QString::fromStdString(message),
                       TBoxIcon::Information);
}

bool TDialogNotice::OfferUnprovenKey(const std::string& /*key_text*/, const std::string& message) {
  return dialogs_.AskYesNo(nullptr, QString::fromUtf8(texts::kUnprovenKeyCaption), QString::fromStdString(message));
}

void TDialogNotice::ShowNoKeyFound(const std::string& message) {
  dialogs_.ShowMessage(nullptr, QString::fromUtf8(texts::kNoKeyCaption), QString::fromStdString(message),
                       TBoxIcon::Error);
}

// The early exits happen while the window is still being created, inside the application's
// set-up: leaving at once, without running the toolkit's teardown half-way, is the safe way out.
void TDialogNotice::EndProcess(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}
