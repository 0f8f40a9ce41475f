// The status text of a run: the folder being walked, shortened to the label's width.
//
// A folder that fits is shown unchanged. Otherwise outer folder names are cut one at a time from
// the left and "..." with a separator stands in their place after the root ("/.../Documents/Old/",
// "C:\...\Documents\Old\", "\\server\share\...\Old\"); if that still does not fit, the root goes
// too (".../Old/"), and a last folder name too long on its own is cut from its left behind "...".
// Names are split at the system's separators (on Windows "\" and "/") and joined with its own.
#pragma once

#include <QString>
#include <functional>

using TTextWidth = std::function<int(const QString&)>;

// How paths are written: the separator written, every character read as one, and whether a
// path may start with a drive ("C:") or a server and share ("\\server\share").
struct TPathStyle {
  QChar separator;
  QString separators;
  bool drives = false;
};

// The running system's style (platform::PathSeparator, platform::IsPathSeparator).
TPathStyle SystemPathStyle();

QString ShortenStatusPath(const QString& folder, const TTextWidth& textWidth, int maxWidth,
                          const TPathStyle& style = SystemPathStyle());
