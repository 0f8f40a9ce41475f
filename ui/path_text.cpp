#include "ui/path_text.h"

#include "platform/path_text.h"

namespace ui {

std::string PathOf(const QString& text) { return platform::PathFromText(text.toStdU16String()); }

QString TextOf(const std::string& path) { return QString::fromStdU16String(platform::TextFromPath(path)); }

}  // namespace ui
