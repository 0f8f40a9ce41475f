#!/bin/sh
# Draws the window's pictures and the program icon with ImageMagick:
#   banner.png  1 x 84    the header strip, stretched over the window's width
#   logo.png    256 x 84  the product logo at the left end of the strip
#   icon.png    256 x 256 the window icon
#   decrypt_Quorvale.ico  the Windows icon group (48, 32, 16 pixels at 8 bits; 256, 48, 32, 16 at 32)
# Usage: tools/gui/make_images.sh [output folder]   (default: app/gui/resources)
set -eu
out=${1:-"$(dirname "$0")/../../app/gui/resources"}
mkdir -p "$out"
command -v convert >/dev/null || { echo "make_images.sh: ImageMagick (convert) is needed" >&2; exit 1; }

# A light blue-grey strip, lighter at the top, with a thin darker line at its foot.
convert -size 1x82 gradient:'#f4f8fa'-'#d6e2e8' \( -size 1x2 xc:'#8aa3ad' \) -append \
  +repage -depth 8 -define png:exclude-chunks=date,time "$out/banner.png"

# The logo: a rounded shield with a key slot, then the maker's name.
convert -size 256x84 xc:none \
  -fill '#2f6f86' -draw 'roundrectangle 14,12 62,72 10,10' \
  -fill '#f4f8fa' -draw 'circle 38,36 38,27' -draw 'rectangle 35,36 41,58' \
  -fill '#2f6f86' -font DejaVu-Sans-Bold -pointsize 26 -draw "text 74,44 'Tervane'" \
  -fill '#58676b' -font DejaVu-Sans -pointsize 12 -draw "text 76,62 'Decrypter'" \
  +repage -depth 8 -define png:exclude-chunks=date,time "$out/logo.png"

# The icon: the shield alone.
convert -size 256x256 xc:none \
  -fill '#2f6f86' -draw 'roundrectangle 40,24 216,232 36,36' \
  -fill '#f4f8fa' -draw 'circle 128,104 128,72' -draw 'rectangle 116,104 140,188' \
  +repage -depth 8 -define png:exclude-chunks=date,time "$out/icon.png"

python3 "$(dirname "$0")/make_icon.py" "$out/icon.png" "$out/decrypt_Quorvale.ico"
