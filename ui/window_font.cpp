/*
 * Builds the window's font, first making sure that its family is registered.
 */
#include "ui/window_font.h"

#include <QByteArray>
#include <QFontDatabase>

#include "ui/window_font_data.h"

namespace {

void RegisterTahomaOnce() {
  // The static initialiser runs once, so a failed registration is not tried again.
  static const bool registered = [] {
    if (QFontDatabase::hasFamily(QString::fromLatin1(kWindowFontFamily))) return true;
    if (kWindowFontSize == 0) return false;
    // Wraps the built-in array without copying; the array lasts as long as the program.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(kWindowFontData),
                                                    static_cast<qsizetype>(kWindowFontSize));
    return QFontDatabase::addApplicationFontFromData(data) >= 0;
  }();
  (void)registered;
}

}  // namespace

QFont WindowFont() {
  RegisterTahomaOnce();
  QFont font(QString::fromLatin1(kWindowFontFamily));
  font.setPixelSize(kWindowFontPixelSize);
  return font;
}
