#!/usr/bin/env python3
"""Runs the command-line program over fixed trees and compares everything it says and leaves
with a saved run: standard output, standard error, the exit code, the --log and --report files
and the tree afterwards (every entry's name, kind, mode, size and content digest). For changes
that must not change behaviour: save a run of the program before the change, check the one after.

    tools/compare_outputs.py save PROGRAM     run PROGRAM and keep what it did in out/compare/saved
    tools/compare_outputs.py check PROGRAM    run PROGRAM again; exit 1 and show the differences
                                              if anything differs from the saved run

Each case runs on trees made anew under out/compare/work, so paths in the outputs are the same
from run to run. The trees hold what the tests' trees hold: the demo data, names with control
characters, bytes that are not UTF-8 and line separators, an output name taken by a folder, a
read-only file, another encrypted file's name, hard links, holes, links, a mismatching picture,
empty and chunk-edge sizes; the cases cover the three key sources, deletion, the dry run,
--no-overwrite, a rerun over restored files, several workers, both locales, usage errors and every
cause of a pair without a key.
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_demo  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUT = os.path.join(ROOT, "out", "compare")
WORK = os.path.join(OUT, "work")
KEY = make_demo.KEY
KEY_TEXT = KEY.hex().upper()
OTHER_KEY = bytes.fromhex("0011223344556677")


def write(path, data: bytes) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def demo() -> None:
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_demo.py"), os.path.join(WORK, "demo")],
                   check=True, stdout=subprocess.DEVNULL)


def hostile() -> None:
    """Names and files a hostile user could leave, and the awkward cases of one file's steps."""
    base = os.path.join(WORK, "hostile").encode()
    picture = make_demo.png(32, 24, 7)

    def put(relative: bytes, data: bytes, key: bytes = KEY) -> bytes:
        path = os.path.join(base, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make_demo.xor(data, key))
        return path

    put(b"names/line\nEncrypted file: forged.txt.zonk", b"newline in the name")
    put(b"names/esc\x1b[31mred.txt.zonk", b"escape sequence")
    put(b"names/lone\x85byte.txt.zonk", b"lone C1 byte")
    put(b"names/csi\x9bbyte.txt.zonk", b"one-byte CSI")
    put(b"names/latin1-\xe9t\xe9.txt.zonk", b"latin-1 bytes")
    put(b"names/overlong-\xc0\xaf.txt.zonk", b"overlong slash")
    put(b"names/surrogate-\xed\xa0\x80.txt.zonk", b"encoded surrogate")
    put(b"names/c1-\xc2\x85next.txt.zonk", b"U+0085 as UTF-8")
    put(b"names/sep-\xe2\x80\xa8line.txt.zonk", b"U+2028")
    put(b"names/emoji-\xf0\x9f\x94\x91.txt.zonk", b"four bytes")
    put(b"names/beyond-\xf4\x90\x80\x80.txt.zonk", b"above U+10FFFF")
    put(b"names/cut-\xe2\x82.txt.zonk", b"cut sequence")
    put("names/Ålesund – fjord.txt.zonk".encode(), b"well-formed UTF-8")
    put(b"names/quote\"back\\slash.txt.zonk", b"JSON escapes")
    put(b"names/tab\there.txt.zonk", b"tab")
    put(b"names/del\x7f.txt.zonk", b"delete")

    put(b"files/fine.png.zonk", picture)
    put(b"files/wrong-key.png.zonk", picture, OTHER_KEY)
    put(b"files/notes.png.zonk", b"n" * 2000)
    put(b"files/empty.txt.zonk", b"")
    put(b"files/edge-10240.bin.zonk", make_demo.binary(10240, 11))
    put(b"files/edge-10241.bin.zonk", make_demo.binary(10241, 12))
    put(b"files/large.bin.zonk", make_demo.binary(3 * 1024 * 1024 + 5, 13))
    put(b"files/blocked.txt.zonk", b"folder in the way")
    os.makedirs(os.path.join(base, b"files/blocked.txt"))
    put(b"files/readonly.txt.zonk", b"read-only output")
    write(os.path.join(base, b"files/readonly.txt"), b"old")
    os.chmod(os.path.join(base, b"files/readonly.txt"), 0o444)
    put(b"files/twice.zonk.zonk", b"planted over an encrypted name")
    put(b"files/twice.zonk", b"the only copy")
    put(b"files/.zonk", b"a name that is only the extension")
    put(b"files/restored.txt.zonk", b"already restored")
    write(os.path.join(base, b"files/restored.txt"), b"already restored")
    put(b"files/stale.txt.zonk", b"new content")
    write(os.path.join(base, b"files/stale.txt"), b"old content")
    linked = put(b"files/linked.txt.zonk", b"two names")
    os.link(linked, os.path.join(base, b"files/other-name.txt.zonk"))
    holes = os.path.join(base, b"files/holes.bin.zonk")
    with open(holes, "wb") as f:
        f.write(b"x" * 4096)
        f.seek(4 * 1024 * 1024)
        f.write(b"y" * 4096)
    os.symlink(b"fine.png.zonk", os.path.join(base, b"files/link-to-file.png.zonk"))
    os.symlink(b"../names", os.path.join(base, b"files/link-to-folder"))
    os.mkfifo(os.path.join(base, b"files/pipe.txt.zonk"))
    write(os.path.join(base, b"files/plain.txt"), b"never encrypted")
    put(b"deep/a/b/c/d/e/f/g/deep.txt.zonk", b"deep down")


def pairs() -> None:
    base = os.path.join(WORK, "pairs")
    original = make_demo.text(40, 5)
    write(os.path.join(base, "original.doc"), original)
    write(os.path.join(base, "original.doc.zonk"), make_demo.xor(original))
    write(os.path.join(base, "other.doc"), make_demo.binary(4096, 77))
    write(os.path.join(base, "short.doc.zonk"), b"x" * 639)
    write(os.path.join(base, "short.doc"), b"y" * 639)
    write(os.path.join(base, "exact.doc.zonk"), make_demo.xor(original[:640]))
    write(os.path.join(base, "exact.doc"), original[:640])
    broken = bytearray(make_demo.xor(original[:640]))
    broken[639] ^= 1
    write(os.path.join(base, "broken.doc.zonk"), bytes(broken))
    write(os.path.join(base, "plain-a.txt"), original)
    write(os.path.join(base, "plain-b.txt"), original)
    os.makedirs(os.path.join(base, "folder.zonk"))


def fresh() -> None:
    if os.path.exists(WORK):
        for top, folders, _ in os.walk(WORK):
            for folder in folders:
                path = os.path.join(top, folder)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(WORK)
    os.makedirs(WORK)
    demo()
    hostile()
    pairs()


def w(*parts: str) -> str:
    return os.path.join(WORK, *parts)


PAIR = ["--pair", w("demo/pair/family-photo-list.txt.zonk"), w("demo/pair/family-photo-list.txt")]
LOG = w("results.log")
REPORT = w("report.jsonl")
UTF8 = {"LC_ALL": "C.UTF-8"}
C = {"LC_ALL": "C"}

# name, environment, arguments, cases run before it on the same trees (a second run)
CASES = [
    ("demo-pair", UTF8, PAIR + ["--log", LOG, "--report", REPORT, w("demo/tree")], []),
    ("demo-pair-jobs4-delete", UTF8, PAIR + ["-j", "4", "--delete-encrypted", "--log", LOG, "--report", REPORT,
                                             w("demo/tree")], []),
    ("demo-find-key", UTF8, ["--find-key", "--report", REPORT, w("demo/tree")], []),
    ("demo-dry-run", UTF8, PAIR + ["--dry-run", w("demo/tree")], []),
    ("demo-given-key-delete", UTF8, ["--key", KEY_TEXT.lower(), "--delete-encrypted", "-v", "--report", REPORT,
                                     w("demo/tree")], []),
    ("demo-rerun", UTF8, PAIR + ["--report", REPORT, w("demo/tree")], [PAIR + [w("demo/tree")]]),
    ("demo-no-overwrite", UTF8, PAIR + ["--no-overwrite", "-v", "--report", REPORT, w("demo/tree")],
     [PAIR + [w("demo/tree")]]),
    ("hostile-pair-utf8", UTF8, PAIR + ["-v", "--log", LOG, "--report", REPORT, w("hostile")], []),
    ("hostile-pair-c", C, PAIR + ["-v", "--log", LOG, "--report", REPORT, w("hostile")], []),
    ("hostile-pair-delete-jobs1", UTF8, PAIR + ["--delete-encrypted", "-j", "1", "--log", LOG, "--report", REPORT,
                                                w("hostile")], []),
    ("hostile-pair-delete-jobs8", UTF8, PAIR + ["--delete-encrypted", "-j", "8", "--log", LOG, "--report", REPORT,
                                                w("hostile")], []),
    ("hostile-key-delete", UTF8, ["--key", KEY_TEXT, "--delete-encrypted", "--report", REPORT, w("hostile")], []),
    ("hostile-key-delete-jobs6", UTF8, ["--key", KEY_TEXT, "--delete-encrypted", "-j", "6", "-v", "--report", REPORT,
                                        w("hostile")], []),
    ("hostile-wrong-key-delete", UTF8, ["--key", OTHER_KEY.hex(), "--delete-encrypted", "-j", "3", "--report",
                                        REPORT, w("hostile/files")], []),
    ("hostile-find-key-delete", UTF8, ["--find-key", "--delete-encrypted", "--report", REPORT, w("hostile"),
                                       w("demo/tree")], []),
    ("hostile-dry-run-c", C, ["--key", KEY_TEXT, "-n", w("hostile")], []),
    ("hostile-quiet", UTF8, PAIR + ["-q", "--log", LOG, w("hostile/names")], []),
    ("direct-files", UTF8, PAIR + [w("demo/tree/Documents/letter.txt.zonk"), w("hostile/files/plain.txt"),
                                   w("missing.zonk"), w("hostile/names")], []),
    ("pair-exact", UTF8, ["--pair", w("pairs/exact.doc"), w("pairs/exact.doc.zonk"), "-n", w("demo/tree")], []),
]
for name, first, second in [("missing", "pairs/nothing.zonk", "pairs/original.doc"),
                            ("folder", "pairs/folder.zonk", "pairs/original.doc"),
                            ("neither", "pairs/plain-a.txt", "pairs/plain-b.txt"),
                            ("short", "pairs/short.doc.zonk", "pairs/short.doc"),
                            ("broken", "pairs/broken.doc.zonk", "pairs/exact.doc"),
                            ("other", "pairs/original.doc.zonk", "pairs/other.doc"),
                            ("same", "pairs/original.doc.zonk", "pairs/original.doc.zonk")]:
    CASES.append(("pair-" + name, UTF8, ["--pair", w(first), w(second), "--log", LOG, w("demo/tree")], []))
for name, arguments in [("help", ["--help"]), ("version", ["--version"]), ("none", []),
                        ("two-keys", ["--key", KEY_TEXT, "--find-key", w("demo")]),
                        ("bad-key", ["--key", "5A17\x1bC3", w("demo")]), ("ambiguous", ["--d", w("demo")]),
                        ("jobs-zero", ["--key", KEY_TEXT, "-j", "0", w("demo")]),
                        ("jobs-65", ["--key", KEY_TEXT, "--jobs=65", w("demo")]),
                        ("dry-with-log", ["--key", KEY_TEXT, "-n", "--log", LOG, w("demo")]),
                        ("same-records", ["--key", KEY_TEXT, "--log", LOG, "--report", LOG, w("demo")]),
                        ("unknown", ["--frobnicate\x07", w("demo")])]:
    CASES.append(("usage-" + name, UTF8, arguments, []))


def snapshot() -> bytes:
    """Every entry under the work folder, in name order: kind, mode, size and digest."""
    lines = []
    for top, folders, files in os.walk(WORK.encode()):
        folders.sort()
        for name in sorted(folders + files):
            path = os.path.join(top, name)
            info = os.lstat(path)
            entry = os.path.relpath(path, WORK.encode())
            if stat.S_ISLNK(info.st_mode):
                lines.append(b"link %r -> %r" % (entry, os.readlink(path)))
            elif stat.S_ISDIR(info.st_mode):
                lines.append(b"dir  %r %o" % (entry, stat.S_IMODE(info.st_mode)))
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest().encode()
                lines.append(b"file %r %o %d %s" % (entry, stat.S_IMODE(info.st_mode), info.st_size, digest))
            else:
                lines.append(b"other %r %o" % (entry, info.st_mode))
    return b"\n".join(lines) + b"\n"


def run_case(program: str, case, into: str) -> None:
    name, environment, arguments, before = case
    fresh()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/root")}
    env.update(environment)
    for earlier in before:
        subprocess.run([program] + earlier, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    done = subprocess.run([program] + arguments, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          check=False)
    folder = os.path.join(into, name)
    os.makedirs(folder)
    outputs = {"stdout": done.stdout, "stderr": done.stderr, "exit-code": b"%d\n" % done.returncode}
    for record in (LOG, REPORT):
        if os.path.exists(record):
            with open(record, "rb") as f:
                outputs[os.path.basename(record)] = f.read()
    outputs["tree"] = snapshot()
    for file, data in outputs.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)


def run_all(program: str, into: str) -> None:
    if os.path.exists(into):
        shutil.rmtree(into)
    os.makedirs(into)
    for case in CASES:
        run_case(program, case, into)
    fresh()


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[1] not in ("save", "check"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[2])
    saved = os.path.join(OUT, "saved")
    if sys.argv[1] == "save":
        run_all(program, saved)
        print(f"saved {len(CASES)} cases of {program} in {saved}")
        return 0
    if not os.path.isdir(saved):
        print(f"no saved run in {saved}: run 'save' with the program before the change first", file=sys.stderr)
        return 2
    latest = os.path.join(OUT, "latest")
    run_all(program, latest)
    differs = subprocess.run(["diff", "-r", "-u", saved, latest], check=False)
    if differs.returncode != 0:
        print(f"DIFFERENT: {program} does not do what the saved run did ({len(CASES)} cases)", file=sys.stderr)
        return 1
    print(f"same: standard output, standard error, exit codes, logs, reports and trees of {len(CASES)} cases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
