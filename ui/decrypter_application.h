// The application object: an error that escapes an event handler is shown in an error box
// captioned with the application title, and the event loop goes on.
#pragma once

#include <QApplication>

class TDialogs;

class TDecrypterApplication final : public QApplication {
 public:
  TDecrypterApplication(int& argc, char** argv);
  // Where the error box goes; without dialogs the error is written to standard error.
  void SetDialogs(TDialogs* dialogs) { dialogs_ = dialogs; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void ShowError(const QString& message);
  TDialogs* dialogs_ = nullptr;
};
