// The status text of a run: the folder being walked, shortened to the label's width.
//
// A folder that fits is shown unchanged. Otherwise outer folder names are cut one at a time from
// the left and ".../" stands in their place after the root "/" ("/.../Documents/Old/"); if that
// still does not fit, the root goes too (".../Old/"), and a last folder name too long on its own
// is cut from its left behind "...".
#pragma once

#include <QString>
#include <functional>

using TTextWidth = std::function<int(const QString&)>;

QString ShortenStatusPath(const QString& folder, const TTextWidth& textWidth, int maxWidth);
