#!/usr/bin/env python3
"""Writes the window's Tahoma as a C++ source: a copy of fonts-wine's tahoma.ttf whose lines are
as far apart as Windows sets them.

Windows takes a line's pixels at a size from the VDMX table (11 above and 2 below the baseline at
11 px for this face: 13 px per line). The packaged file sets USE_TYPO_METRICS with typographic
metrics that add up to the em, and carries embedded bitmap strikes with line metrics of their own
(9 + 2 px at 11 px); FreeType, and so the toolkit on Linux, takes those: 10 or 11 px per line,
cramped. The toolkit also lays text out with unrounded metrics, where the usWin values would give
13.3 px, so 14 per line. So the copy gives its typographic, hhea and usWin metrics the VDMX
pixels at the window's size, clears the flag and leaves the bitmap strikes out (EBDT, EBLC, BDF),
so that the outlines are drawn at every size. Outlines, hinting, names and the licence records of
the name table stay as they are.

Usage: make_window_font.py SOURCE.ttf OUTPUT.cpp PIXELS (the window's font size; a missing SOURCE
gives an empty font, and the window then takes the toolkit's substitute).
"""
import io
import os
import sys

USE_TYPO_METRICS = 1 << 7


def windows_metrics(data, pixels):
    from fontTools.ttLib import TTFont

    font = TTFont(io.BytesIO(data))
    os2 = font["OS/2"]
    hhea = font["hhea"]
    ascent, descent = os2.usWinAscent, os2.usWinDescent
    if "VDMX" in font:
        for group in font["VDMX"].groups:
            if pixels in group:
                y_max, y_min = group[pixels]
                em = font["head"].unitsPerEm
                ascent, descent = y_max * em // pixels, -y_min * em // pixels
                break
    # The toolkit reads the usWin values too, so all three sets agree.
    os2.usWinAscent = ascent
    os2.usWinDescent = descent
    os2.fsSelection &= ~USE_TYPO_METRICS
    os2.sTypoAscender = ascent
    os2.sTypoDescender = -descent
    os2.sTypoLineGap = 0
    hhea.ascent = ascent
    hhea.descent = -descent
    hhea.lineGap = 0
    for table in ("EBDT", "EBLC", "BDF "):
        if table in font:
            del font[table]
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main():
    source, output, pixels = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = b""
    if os.path.exists(source):
        with open(source, "rb") as f:
            data = windows_metrics(f.read(), pixels)
    lines = [
        "// Made by tools/gui/make_window_font.py from " + os.path.basename(source) + " (fonts-wine, LGPL 2.1 or later;",
        "// its licence is kept in the font's name table).",
        "#include \"ui/window_font_data.h\"",
        "",
        "const unsigned char kWindowFontData[] = {",
    ]
    for start in range(0, len(data), 24):
        lines.append("  " + ",".join(str(b) for b in data[start:start + 24]) + ",")
    lines.append("  0};")
    lines.append("const std::size_t kWindowFontSize = %d;" % len(data))
    text = "\n".join(lines) + "\n"
    if not os.path.exists(output) or open(output).read() != text:
        with open(output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
