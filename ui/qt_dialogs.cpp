#include "ui/qt_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "ui/folder_picker.h"

namespace {

// Message texts use CR LF line breaks; the toolkit wants LF.
QString ForDisplay(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QMessageBox::Icon BoxIcon(TBoxIcon icon) {
  switch (icon) {
    case TBoxIcon::Information: return QMessageBox::Information;
    case TBoxIcon::Question: return QMessageBox::Question;
    case TBoxIcon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void TQtDialogs::ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, ForDisplay(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool TQtDialogs::AskYesNo(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, ForDisplay(text), QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TQtDialogs::PickFolder(QWidget* owner, const QString& title) {
  return ui::ShowFolderPicker(owner, title);
}

std::optional<QString> TQtDialogs::AskSaveFileName(QWidget* owner, const TSaveDialogSettings& settings) {
  QFileDialog dialog(owner, settings.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt reads a filter as "name (patterns)"; the list shows the names alone.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const TFileFilter& filter : settings.filters) {
    filters.push_back(filter.name + QStringLiteral(" (") + filter.patterns + QLatin1Char(')'));
  }
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  dialog.setDefaultSuffix(settings.defaultExtension);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

void TQtDialogs::OpenLink(QWidget* /*owner*/, const QString& link) { QDesktopServices::openUrl(QUrl(link)); }
