// The window's font: Tahoma, 11 pixels high, to which the layout is pixel-exact.
//
// Debian's fonts-wine package ships a free Tahoma with the same widths, but into Wine's own
// folder (/usr/share/wine/fonts), where fontconfig does not look, and with line metrics that
// FreeType reads differently from Windows (10 px per line instead of 13). So the build makes a
// copy with the metrics Windows reads (tools/gui/make_window_font.py) into the program, and the
// first call registers it with the toolkit unless a Tahoma is installed already (Windows, Wine).
// Only its regular face is taken: the package's bold face (tahomabd.ttf) draws hardly bolder than
// DejaVu Sans, while the toolkit's emboldened regular face looks like Tahoma Bold, as the subtitle
// and the About heading need. Without any Tahoma the toolkit's substitute stands in (DejaVu Sans
// on Debian), with the same pixel size.
#pragma once

#include <QFont>

inline constexpr const char* kWindowFontFamily = "Tahoma";
inline constexpr int kWindowFontPixelSize = 11;

// Needs the application object.
QFont WindowFont();
