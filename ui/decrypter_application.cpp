#include "ui/decrypter_application.h"

#include <cstdio>
#include <exception>

#include "ui/application_title.h"
#include "ui/dialog_record.h"
#include "ui/dialogs.h"
#include "ui/printable_name.h"

TDecrypterApplication::TDecrypterApplication(int& argc, char** argv) : QApplication(argc, argv) {
  ui::KeepNoDialogRecordFiles();
}

bool TDecrypterApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowError(QString::fromStdString(error.what()));
  } catch (...) {
    ShowError(QStringLiteral("An unknown error occurred."));
  }
  return false;
}

void TDecrypterApplication::ShowError(const QString& message) {
  if (dialogs_ == nullptr) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  // An error's message may name a file; its control characters are shown as "?".
  dialogs_->ShowMessage(activeWindow(), GetApplicationTitle(), ui::PrintableText(message), TBoxIcon::Error);
}
