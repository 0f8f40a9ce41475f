#include <QDir>
#include <QFileDialog>

#include "ui/folder_picker.h"

namespace ui {

std::optional<QString> ShowFolderPicker(QWidget* owner, const QString& title) {
  const QString folder = QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  // Qt hands out "/" as the separator everywhere; the lists and the log show the system's own.
  return QDir::toNativeSeparators(folder);
}

}  // namespace ui
