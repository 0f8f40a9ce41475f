#!/usr/bin/env python3
"""Make the benchmark data for quorvale-decrypt (standard library only, deterministic).

Usage: make_data.py DATA_DIR [--key HEX] [--seed N] [--big-mib N]
       make_data.py DATA_DIR --scale [--key HEX] [--seed N]

Writes into DATA_DIR:
  big/big.bin.zonk   1 GiB of random-looking bytes, XORed with the key repeated from offset 0
  mid/mid.bin.zonk   16 MiB made the same way (for the peak-memory row)
  tree/              10,000 folders 4 to 6 deep, ~90,000 files; 10% are .zonk files of
                     1-8 KiB (named z*.bin.zonk), the rest small other files (o*.dat), and
                     a few encrypted files of known types (zk*.png/.pdf/.docx.zonk), whose
                     leading bytes are what their formats fix (for --find-key)
  walk/              the same shape, but the would-be .zonk files are named z*.bin (no .zonk)
  small/             10,000 .zonk files of 1-8 KiB in 100 folders of 100
  small.pristine/    not made here: run.sh copies small/ when it needs a pristine set
  .complete          written last; holds the parameters, so an interrupted run is redone

With --scale, only (and nothing else):
  scale/             1,000,000 entries: 10,000 folders (100 of 99 sub-folders each) and
                     990,000 files, 100 in each sub-folder; the files are empty (o*.dat) but
                     for 99 .zonk files of 1-8 KiB (z*.bin.zonk) and 16 encrypted files of
                     known types (zk*.png/.pdf/.docx.zonk), so --find-key settles the key
  .complete-scale    written last, as .complete

Speed: all content is cut from one random pool that is encrypted once. Slices start at
offsets that are multiples of 8 and every file starts at offset 0, so a slice of the
encrypted pool is exactly the plaintext slice XORed with the key repeated from offset 0.
"""

import argparse
import os
import random
import shutil
import sys
import time
import zlib

KiB = 1024
MiB = 1024 * KiB

POOL_SIZE = 64 * MiB          # random plaintext pool; slices of it make every file
CHUNK = 1 * MiB               # write size for the big files
FOLDERS = 10_000
TREE_FILES = 90_000
ZONK_SHARE = 0.10
SMALL_FILES = 10_000
SMALL_FOLDERS = 100
FORMAT_VERSION = "3"
# Encrypted files of known types seeded into tree/: (extension, count); the key search reads the
# head and end of each (and of no file of an unknown type).
KNOWN_TYPES = (("png", 8), ("pdf", 4), ("docx", 4))


def xor_with_key(data: bytes, key: bytes) -> bytes:
    """XOR data (length a multiple of 8) with key repeated from offset 0."""
    assert len(data) % 8 == 0
    mask = key * (len(data) // 8)
    n = int.from_bytes(data, "little") ^ int.from_bytes(mask, "little")
    return n.to_bytes(len(data), "little")


class Pool:
    def __init__(self, rng: random.Random, key: bytes):
        plain = rng.randbytes(POOL_SIZE)
        # Encrypt in 1 MiB pieces: big-int XOR on 64 MiB at once is slower than in pieces.
        parts = [xor_with_key(plain[i:i + CHUNK], key) for i in range(0, POOL_SIZE, CHUNK)]
        self.plain = plain
        self.enc = b"".join(parts)
        self.rng = rng

    def slice(self, size: int, encrypted: bool) -> bytes:
        # Start on a multiple of 8 so the key phase of the slice matches offset 0.
        start = self.rng.randrange(0, (POOL_SIZE - size) // 8) * 8
        src = self.enc if encrypted else self.plain
        return src[start:start + size]


def write_file(path: str, data: bytes) -> None:
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        view = memoryview(data)
        while view:
            n = os.write(fd, view)
            view = view[n:]
    finally:
        os.close(fd)


def make_big(path: str, size: int, pool: Pool) -> None:
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        left = size
        while left > 0:
            n = min(CHUNK, left)
            # Whole slices of the encrypted pool at 8-aligned offsets; n is a multiple of 8
            # except possibly for the last piece, which needs no later phase.
            view = memoryview(pool.slice(n, encrypted=True))
            while view:
                w = os.write(fd, view)
                view = view[w:]
            left -= n
    finally:
        os.close(fd)
    os.replace(tmp, path)


def folder_paths(rng: random.Random) -> list:
    """10,000 relative folder paths; leaves sit 4 to 6 levels deep."""
    # Levels 1-3: 10 x 10 x 10 = 1,110 folders. Level 4: 5 per level-3 folder (5,000).
    # Levels 5 and 6 get the rest, spread at random over the level above.
    levels = [[f"d{i:02d}" for i in range(10)]]
    levels.append([f"{p}/d{i:02d}" for p in levels[-1] for i in range(10)])
    levels.append([f"{p}/d{i:02d}" for p in levels[-1] for i in range(10)])
    levels.append([f"{p}/e{i}" for p in levels[-1] for i in range(5)])
    used = sum(len(l) for l in levels)
    left = FOLDERS - used                      # 3,890
    n5 = left * 2 // 3                         # 2,593 at level 5
    n6 = left - n5                             # 1,297 at level 6
    lvl5 = []
    for i in range(n5):
        lvl5.append(f"{rng.choice(levels[3])}/f{i}")
    lvl6 = []
    for i in range(n6):
        lvl6.append(f"{rng.choice(lvl5)}/g{i}")
    folders = [p for l in levels for p in l] + lvl5 + lvl6
    assert len(folders) == FOLDERS
    return folders


def file_plan(rng: random.Random, folders: list) -> list:
    """(folder, name_stem, is_zonk, size) for the ~90,000 tree files."""
    plan = []
    for i in range(TREE_FILES):
        folder = folders[rng.randrange(len(folders))]
        if rng.random() < ZONK_SHARE:
            plan.append((folder, f"z{i:05d}.bin", True, rng.randint(1 * KiB, 8 * KiB)))
        else:
            plan.append((folder, f"o{i:05d}.dat", False, rng.randint(0, 2 * KiB)))
    return plan


def make_tree(root: str, folders: list, plan: list, pool: Pool, with_zonk: bool) -> int:
    tmp = root + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    os.mkdir(tmp)
    for f in folders:
        os.makedirs(os.path.join(tmp, f), exist_ok=True)
    zonk = 0
    for folder, stem, is_zonk, size in plan:
        if is_zonk and with_zonk:
            write_file(os.path.join(tmp, folder, stem + ".zonk"), pool.slice(size, encrypted=True))
            zonk += 1
        else:
            write_file(os.path.join(tmp, folder, stem), pool.slice(size, encrypted=False))
    if os.path.exists(root):
        shutil.rmtree(root)
    os.replace(tmp, root)
    return zonk


def known_head(extension: str, rng: random.Random) -> bytes:
    """The bytes a file of the type begins with, as its format fixes them."""
    if extension == "png":
        # IHDR with its CRC-32: the key search judges a PNG by its chunk CRCs.
        ihdr = b"IHDR" + rng.randint(1, 4000).to_bytes(4, "big") + rng.randint(1, 4000).to_bytes(4, "big") + \
            b"\x08\x02\x00\x00\x00"
        return b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0d" + ihdr + zlib.crc32(ihdr).to_bytes(4, "big")
    if extension == "pdf":
        return b"%PDF-1.7\n"
    return b"PK\x03\x04\x14\x00\x06\x00\x08\x00"  # docx: a ZIP local file header


def seed_known_types(root: str, folders: list, rng: random.Random, key: bytes) -> int:
    count = 0
    for extension, n in KNOWN_TYPES:
        for i in range(n):
            size = rng.randint(1 * KiB, 8 * KiB) // 8 * 8
            head = known_head(extension, rng)
            plain = head + rng.randbytes(size - len(head))
            if extension == "png":  # the rest as one IDAT chunk and IEND, each with its CRC-32
                data = b"IDAT" + rng.randbytes(size - len(head) - 24)
                plain = head + (len(data) - 4).to_bytes(4, "big") + data + zlib.crc32(data).to_bytes(4, "big") + \
                    b"\x00\x00\x00\x00IEND\xae\x42\x60\x82"
            folder = folders[rng.randrange(len(folders))]
            write_file(os.path.join(root, folder, f"zk{count:02d}.{extension}.zonk"), xor_with_key(plain, key))
            count += 1
    return count


def make_small(root: str, rng: random.Random, pool: Pool) -> None:
    tmp = root + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    os.mkdir(tmp)
    per = SMALL_FILES // SMALL_FOLDERS
    for d in range(SMALL_FOLDERS):
        folder = os.path.join(tmp, f"s{d:03d}")
        os.mkdir(folder)
        for i in range(per):
            size = rng.randint(1 * KiB, 8 * KiB)
            write_file(os.path.join(folder, f"f{d * per + i:05d}.txt.zonk"), pool.slice(size, True))
    if os.path.exists(root):
        shutil.rmtree(root)
    os.replace(tmp, root)


SCALE_TOP = 100
SCALE_SUB = 99
SCALE_FILES_PER_SUB = 100


def make_scale(root: str, rng: random.Random, pool: Pool, key: bytes) -> tuple:
    tmp = root + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    os.mkdir(tmp)
    folders = []
    for t in range(SCALE_TOP):
        top = f"t{t:03d}"
        os.mkdir(os.path.join(tmp, top))
        folders.append(top)
        for u in range(SCALE_SUB):
            folders.append(f"{top}/u{u:02d}")
            os.mkdir(os.path.join(tmp, folders[-1]))
    leaves = [f for f in folders if "/" in f]
    known = sum(n for _, n in KNOWN_TYPES)
    files = len(leaves) * SCALE_FILES_PER_SUB - known  # the known types make up the rest
    zonk = 0
    n = 0
    for leaf in leaves:
        base = os.path.join(tmp, leaf)
        for _ in range(SCALE_FILES_PER_SUB):
            if n == files:
                break
            if n % 10_000 == 9_999:
                write_file(os.path.join(base, f"z{n:06d}.bin.zonk"),
                           pool.slice(rng.randint(1 * KiB, 8 * KiB), encrypted=True))
                zonk += 1
            else:
                os.close(os.open(os.path.join(base, f"o{n:06d}.dat"), os.O_WRONLY | os.O_CREAT, 0o644))
            n += 1
    known = seed_known_types(tmp, leaves, rng, key)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.replace(tmp, root)
    return len(folders), n + known, zonk + known


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("data_dir")
    ap.add_argument("--key", default="0123456789ABCDEF", help="8-byte key as 16 hex digits")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--big-mib", type=int, default=1024, help="size of big.bin.zonk in MiB")
    ap.add_argument("--scale", action="store_true", help="make only scale/ (1,000,000 entries)")
    args = ap.parse_args()

    try:
        key = bytes.fromhex(args.key)
    except ValueError:
        key = b""
    if len(key) != 8:
        print("make_data.py: --key takes 16 hexadecimal digits", file=sys.stderr)
        return 2

    data = os.path.abspath(args.data_dir)
    os.makedirs(data, exist_ok=True)
    stamp = os.path.join(data, ".complete-scale" if args.scale else ".complete")
    if os.path.exists(stamp):
        os.unlink(stamp)

    t0 = time.monotonic()
    rng = random.Random(args.seed)
    pool = Pool(rng, key)

    def step(msg):
        print(f"[{time.monotonic() - t0:6.1f}s] {msg}", file=sys.stderr, flush=True)

    step("pool ready")
    if args.scale:
        pool.rng = random.Random(args.seed + 6)
        folders, files, zonk = make_scale(os.path.join(data, "scale"), random.Random(args.seed + 7), pool, key)
        step(f"scale/: {folders} folders, {files} files, {zonk} .zonk")
        with open(stamp, "w") as f:
            f.write(f"version={FORMAT_VERSION}\nkey={args.key.upper()}\nseed={args.seed}\n")
        step("done")
        return 0
    for sub in ("big", "mid"):
        os.makedirs(os.path.join(data, sub), exist_ok=True)
    make_big(os.path.join(data, "big", "big.bin.zonk"), args.big_mib * MiB, pool)
    step(f"big/big.bin.zonk ({args.big_mib} MiB)")
    make_big(os.path.join(data, "mid", "mid.bin.zonk"), 16 * MiB, pool)
    step("mid/mid.bin.zonk (16 MiB)")

    # Separate generators per part, so changing one part leaves the others' bytes alone.
    shape_rng = random.Random(args.seed + 1)
    folders = folder_paths(shape_rng)
    plan = file_plan(shape_rng, folders)
    pool.rng = random.Random(args.seed + 2)
    n = make_tree(os.path.join(data, "tree"), folders, plan, pool, with_zonk=True)
    known = seed_known_types(os.path.join(data, "tree"), folders, random.Random(args.seed + 5), key)
    step(f"tree/: {len(folders)} folders, {len(plan) + known} files, {n + known} .zonk ({known} of known types)")
    pool.rng = random.Random(args.seed + 2)
    make_tree(os.path.join(data, "walk"), folders, plan, pool, with_zonk=False)
    step(f"walk/: {len(folders)} folders, {len(plan)} files, no .zonk")
    pool.rng = random.Random(args.seed + 3)
    make_small(os.path.join(data, "small"), random.Random(args.seed + 4), pool)
    step(f"small/: {SMALL_FILES} .zonk files in {SMALL_FOLDERS} folders")

    with open(stamp, "w") as f:
        f.write(f"version={FORMAT_VERSION}\nkey={args.key.upper()}\nseed={args.seed}\n"
                f"big_mib={args.big_mib}\n")
    step("done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
