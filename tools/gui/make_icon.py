#!/usr/bin/env python3
"""Writes the Windows icon group of the window from its 256 x 256 picture: seven images, all
uncompressed bitmaps (no PNG inside): 48, 32 and 16 pixels at 8 bits per pixel (a palette of at
most 256 colours) and 256, 48, 32 and 16 pixels at 32 bits per pixel.
ImageMagick scales the picture and, for the palette images, reduces its colours; this script only
lays the pixels out as an icon file.
Usage: make_icon.py PICTURE.png OUTPUT.ico"""
import struct
import subprocess
import sys

IMAGES = [(48, 8), (32, 8), (16, 8), (256, 32), (48, 32), (32, 32), (16, 32)]


def rgba_pixels(picture, size, palette):
    """Rows top to bottom of (r, g, b, a), from ImageMagick."""
    command = ['convert', picture, '-resize', f'{size}x{size}']
    if palette:
        # Transparent pixels leave the palette to the opaque ones; the mask makes them transparent.
        command += ['-background', 'white', '-alpha', 'remove', '-colors', '255', '+dither']
    raw = subprocess.run(command + ['-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    if palette:
        alpha = subprocess.run(['convert', picture, '-resize', f'{size}x{size}', '-depth', '8', 'rgba:-'],
                               check=True, capture_output=True).stdout[3::4]
        raw = b''.join(raw[i * 4:i * 4 + 3] + alpha[i:i + 1] for i in range(size * size))
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    assert len(pixels) == size * size, (size, len(pixels))
    return [pixels[row * size:(row + 1) * size] for row in range(size)]


def padded(row):
    return row + b'\0' * (-len(row) % 4)


def mask_rows(rows):
    """The AND mask, one bit a pixel, set where the pixel is transparent; bottom row first."""
    out = b''
    for row in reversed(rows):
        bits = bytearray((len(row) + 7) // 8)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += padded(bytes(bits))
    return out


def bitmap(rows, bits):
    size = len(rows)
    if bits == 32:
        palette = b''
        colours = 0
        body = b''.join(padded(b''.join(bytes((b, g, r, a)) for r, g, b, a in row)) for row in reversed(rows))
    else:
        colours_seen = sorted({(r, g, b) for row in rows for r, g, b, _ in row})
        assert len(colours_seen) <= 256, len(colours_seen)
        index = {c: i for i, c in enumerate(colours_seen)}
        colours = 256
        palette = b''.join(bytes((b, g, r, 0)) for r, g, b in colours_seen) + b'\0' * 4 * (256 - len(colours_seen))
        body = b''.join(padded(bytes(index[(r, g, b)] for r, g, b, _ in row)) for row in reversed(rows))
    mask = mask_rows(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, len(body) + len(mask), 0, 0, colours, 0)
    return header + palette + body + mask


def main():
    picture, output = sys.argv[1], sys.argv[2]
    images = [bitmap(rgba_pixels(picture, size, bits == 8), bits) for size, bits in IMAGES]
    offset = 6 + 16 * len(images)
    directory = struct.pack('<HHH', 0, 1, len(images))
    for (size, bits), data in zip(IMAGES, images):
        side = 0 if size == 256 else size
        directory += struct.pack('<BBBBHHII', side, side, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(output, 'wb') as out:
        out.write(directory + b''.join(images))


if __name__ == '__main__':
    main()
