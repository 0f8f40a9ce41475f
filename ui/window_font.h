// The window's font: Tahoma, 11 pixels high, to which the layout is pixel-exact.
//
// Debian's fonts-wine package ships a free Tahoma with the same metrics, but into Wine's own
// folder (/usr/share/wine/fonts), where fontconfig does not look. So the first call registers
// that Tahoma with the toolkit unless a Tahoma is installed already. Only its regular face is
// taken: the package's bold face (tahomabd.ttf) draws hardly bolder than DejaVu Sans, while the
// toolkit's emboldened regular face looks like Tahoma Bold, as the subtitle and the About
// heading need. Without any Tahoma the toolkit's substitute stands in (DejaVu Sans on Debian),
// with the same pixel size.
#pragma once

#include <QFont>

inline constexpr const char* kWindowFontFamily = "Tahoma";
inline constexpr int kWindowFontPixelSize = 11;

// Needs the application object.
QFont WindowFont();
