// The window's text (QString) and the engine's paths and log lines (platform narrow strings):
// the one conversion each way (platform/path_text.h), for every path the window hands to the
// engine or the file system and every line or name it shows from there.
#pragma once

#include <QString>
#include <string>

namespace ui {

std::string PathOf(const QString& text);
QString TextOf(const std::string& path);

}  // namespace ui
