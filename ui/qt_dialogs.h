// The real dialogs of the program: QMessageBox, QFileDialog and QDesktopServices.
#pragma once

#include "ui/dialogs.h"

class TQtDialogs final : public TDialogs {
 public:
  void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxIcon icon) override;
  bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) override;
  std::optional<QString> PickFolder(QWidget* owner, const QString& title) override;
  std::optional<QString> AskSaveFileName(QWidget* owner, const TSaveDialogSettings& settings) override;
  void OpenLink(QWidget* owner, const QString& link) override;
};
