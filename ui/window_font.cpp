#include "ui/window_font.h"

#include <QFile>
#include <QFontDatabase>

namespace {

// fonts-wine's regular face (see window_font.h for why not its bold one).
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

void RegisterTahomaOnce() {
  static const bool registered = [] {
    if (QFontDatabase::hasFamily(QString::fromLatin1(kWindowFontFamily))) return true;
    const QString file = QString::fromLatin1(kWineTahoma);
    return QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0;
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
