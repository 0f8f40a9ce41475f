#include "ui/printable_name.h"

#include <QFile>

namespace ui {

std::string PrintableName(std::string_view name) {
  std::string shown(name);
  for (char& byte : shown) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F) byte = '?';
  }
  return shown;
}

QString PrintableText(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return QFile::decodeName(QByteArray::fromStdString(PrintableName(bytes.toStdString())));
}

}  // namespace ui
