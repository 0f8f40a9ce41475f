#include "ui/printable_name.h"

#include <QFile>

namespace ui {

QString PrintableText(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return QFile::decodeName(QByteArray::fromStdString(PrintableName(bytes.toStdString())));
}

}  // namespace ui
