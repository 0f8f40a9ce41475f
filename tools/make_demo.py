#!/usr/bin/env python3
"""Makes the demo data: a known key, an encrypted file with its original, and a small tree of
encrypted files the way the ransomware leaves a disk.

    tools/make_demo.py OUT_DIR

OUT_DIR/key.txt          the demo key as 16 hexadecimal digits
OUT_DIR/pair/            an original (at least 640 bytes) and its encrypted copy
OUT_DIR/tree/            nested folders of encrypted files of several kinds and sizes, a hidden
                         one, a folder whose name ends in .zonk, a file with another extension
                         and a name with non-ASCII characters
OUT_DIR/expected/        the originals of every encrypted file in tree/, to compare against
"""
import os
import random
import shutil
import struct
import sys
import zlib

KEY = bytes.fromhex("5A17C3E9046BD28F")


def xor(data: bytes, key: bytes = KEY) -> bytes:
    whole, rest = divmod(len(data), len(key))
    stream = key * whole + key[:rest]
    return (int.from_bytes(data, "little") ^ int.from_bytes(stream, "little")).to_bytes(len(data), "little")


def text(lines: int, seed: int) -> bytes:
    rng = random.Random(seed)
    words = ["invoice", "meeting", "quarterly", "holiday", "budget", "draft", "family", "garden", "report"]
    return "".join(" ".join(rng.choice(words) for _ in range(9)) + "\n" for _ in range(lines)).encode()


def binary(size: int, seed: int) -> bytes:
    return random.Random(seed).randbytes(size)


def png(width: int, height: int, seed: int) -> bytes:
    # A well-formed picture (IHDR, IDAT, IEND, each with its CRC-32), 8-bit RGB: noise on a
    # gradient, so it neither compresses to nothing nor is a run of one byte.
    rng = random.Random(seed)
    rows = b"".join(
        b"\x00" + bytes((x * 255 // width + rng.randrange(32)) % 256 for x in range(width)
                        for _ in range(3))
        for _ in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def pdf(pages: int, seed: int) -> bytes:
    # A small well-formed document: its objects, a cross-reference table giving each one's
    # offset, and the trailer whose startxref points at that table.
    body = text(pages * 20, seed).decode().splitlines()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(pages)) +
               b"] /Count %d >>" % pages,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for page in range(pages):
        lines = body[page * 20:(page + 1) * 20]
        stream = ("BT /F1 11 Tf 56 780 Td 14 TL " + " ".join("(%s) '" % line for line in lines) + " ET").encode()
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                       b" /Contents %d 0 R >>" % (5 + 2 * page))
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, content in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + content + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


FILES = {
    # relative path of the original: content
    "Documents/letter.txt": text(12, 1),
    "Documents/Finance/budget 2026.csv": b"month,amount\n" + b"".join(b"%d,%d\n" % (m, m * 117) for m in range(1, 13)),
    "Documents/Finance/archive/statement.pdf": pdf(3, 2),
    "Pictures/holiday.png": png(64, 48, 3),
    "Pictures/Ålesund – fjord.jpg": b"\xff\xd8\xff\xe0" + binary(5000, 4),
    "Pictures/.thumbnail-cache.db": binary(700, 5),
    "Music/empty-playlist.m3u": b"",
    "Backups.zonk/settings.ini": b"[general]\nlanguage=en\n",
}
OTHER_FILES = {
    "Documents/readme-unencrypted.md": b"This file was never encrypted.\n",
    "Pictures/notes.zonk.bak": b"a backup copy that does not bear the extension\n",
}


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = sys.argv[1]
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, "pair"))
    with open(os.path.join(out, "key.txt"), "w") as key_file:
        key_file.write(KEY.hex().upper() + "\n")

    original = text(40, 99)
    with open(os.path.join(out, "pair", "family-photo-list.txt"), "wb") as f:
        f.write(original)
    with open(os.path.join(out, "pair", "family-photo-list.txt.zonk"), "wb") as f:
        f.write(xor(original))

    for relative, content in FILES.items():
        for root, data in (("tree", xor(content)), ("expected", content)):
            path = os.path.join(out, root, relative + (".zonk" if root == "tree" else ""))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    for relative, content in OTHER_FILES.items():
        path = os.path.join(out, "tree", relative)
        with open(path, "wb") as f:
            f.write(content)
    print(f"demo data in {out}: key {KEY.hex().upper()}, {len(FILES)} encrypted files in tree/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
