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
import sys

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


def png_like(size: int, seed: int) -> bytes:
    # The signature and a well-formed first chunk header (IHDR: 640 x 480, 8-bit RGB), then noise.
    head = b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR" + (640).to_bytes(4, "big") + (480).to_bytes(4, "big") + b"\x08\x02\x00\x00\x00"
    return head + binary(size - len(head), seed)


FILES = {
    # relative path of the original: content
    "Documents/letter.txt": text(12, 1),
    "Documents/Finance/budget 2026.csv": b"month,amount\n" + b"".join(b"%d,%d\n" % (m, m * 117) for m in range(1, 13)),
    "Documents/Finance/archive/statement.pdf": b"%PDF-1.4\n" + binary(30000, 2),
    "Pictures/holiday.png": png_like(12000, 3),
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
