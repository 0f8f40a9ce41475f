#include "ui/qt_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "ui/dialog_record.h"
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

// A save dialog that, as the system's own does, refuses a file in a folder that does not exist:
// it says so and stays open. (Qt's own dialog would hand the path out, and only the save fail.)
class TSaveFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo chosen(files.first());
      if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QDir::toNativeSeparators(chosen.absoluteFilePath()) +
                            QStringLiteral("\nPath does not exist.\nCheck the path and try again."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
      }
    }
    QFileDialog::accept();
  }
};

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
  const ui::TNoDialogRecord no_record;
  return ui::ShowFolderPicker(owner, title);
}

std::optional<QString> TQtDialogs::AskSaveFileName(QWidget* owner, const TSaveDialogSettings& settings) {
  const ui::TNoDialogRecord no_record;  // declared first: it looks at the store once the dialog is gone
  TSaveFileDialog dialog(owner, settings.title);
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
