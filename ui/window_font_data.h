// The window's Tahoma with the line metrics Windows reads, made at build time
// (tools/gui/make_window_font.py); kWindowFontSize is 0 when the packaged font was missing.
#pragma once

#include <cstddef>

extern const unsigned char kWindowFontData[];
extern const std::size_t kWindowFontSize;
