#include "ui/path_text.h"

#include <algorithm>

#include "platform/path_text.h"

namespace ui {

std::string PathOf(const QString& text) { return platform::PathFromText(text.toStdU16String()); }

QString TextOf(const std::string& path) {
  // Most log lines are ASCII, which every platform reads alike: one copy instead of a decode
  // into a second string (the window converts tens of thousands of lines in a large run).
  if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size()));
  }
  return QString::fromStdU16String(platform::TextFromPath(path));
}

}  // namespace ui
