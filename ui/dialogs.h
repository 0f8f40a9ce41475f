// Everything the window asks the user or the desktop for, behind one interface so that tests
// can answer in place of a person: message boxes, the Yes/No question, the folder picker, the
// save dialog and opening links. The program uses TQtDialogs (qt_dialogs.h).
//
// A null owner means a box owned by no window (the start-up boxes, shown before the window).
// Texts may hold "\r\n" line breaks.
#pragma once

#include <QString>
#include <QList>
#include <optional>

class QWidget;

enum class TBoxIcon { Information, Question, Error };

// One entry of a file dialog's filter list: the name shown ("Log files") and the patterns it
// lets through, separated by spaces ("*.txt"; "*" for every file, names without a dot included).
struct TFileFilter {
  QString name;
  QString patterns;
  bool operator==(const TFileFilter&) const = default;
};

// The save dialog's settings: title, filters (first one preselected, shown by name only), the
// extension given to a name typed without one; it always confirms overwriting an existing file.
struct TSaveDialogSettings {
  QString title;
  QList<TFileFilter> filters;
  QString defaultExtension;
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxIcon icon) = 0;
  // Yes/No question; true for Yes. Closing the box counts as No.
  virtual bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
  // A modal chooser of one existing folder; std::nullopt when cancelled.
  virtual std::optional<QString> PickFolder(QWidget* owner, const QString& title) = 0;
  // The chosen file name; std::nullopt when cancelled.
  virtual std::optional<QString> AskSaveFileName(QWidget* owner, const TSaveDialogSettings& settings) = 0;
  // Hands the link to the desktop's default opener; failures are ignored.
  virtual void OpenLink(QWidget* owner, const QString& link) = 0;
};
