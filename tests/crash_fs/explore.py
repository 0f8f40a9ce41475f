#!/usr/bin/env python3
"""Power cuts at every operation of real runs of the command line, and faults of its disk.

    explore.py --program BIN --fs CRASH_FS --work DIR crash   every crash state of every run
    explore.py --program BIN --fs CRASH_FS --work DIR points  the crash points of faults found
    explore.py --program BIN --fs CRASH_FS --work DIR faults  each injected fault once, and every
                                                              crash state of the run it strikes

Each run restores a small tree of real files (icons and licence texts that Debian installs) on
crash_fs (tests/crash_fs/crash_fs.c), which writes out, after every operation, the states a power
cut there may leave under each model (strict, prefix, reorder: see crash_fs.c). Every state is
then held to what must survive a power cut:

- every encrypted file's content exists whole: as the encrypted file, or as its decrypted file
  (under their own names);
- an output name holds nothing, what it held before the run, or the whole output;
- the log file is its old content or the new one whole; the report is missing, the empty file
  the run starts with, or whole;
- the pair the key was learnt from is untouched.

A visible temporary name (".NAME.XXXXXX.part") is counted apart: it is what the program writes
where the file system cannot make unnamed files, and a power cut between its creation and its
rename may leave it; it holds nothing that is not also elsewhere.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

KEY = bytes.fromhex("5A17C3E9046BD28F")
TEMPORARY = re.compile(r"^\..*\.part$")

# Real files, a fixed list: PNGs (which the check verifies), texts (unchecked), and a text named
# as a PNG, which decrypts to something a PNG cannot begin with (a mismatch).
ICON = "/usr/share/icons/Adwaita/256x256/places/user-trash.png"
ICON_SMALL = "/usr/share/icons/Adwaita/48x48/places/folder-documents.png"
ICON_OTHER = "/usr/share/icons/Adwaita/48x48/places/folder-download.png"
PAIR_ICON = "/usr/share/icons/Adwaita/48x48/places/folder-drag-accept.png"
TEXT = "/usr/share/common-licenses/Apache-2.0"
TEXT_OTHER = "/usr/share/common-licenses/BSD"
TEXT_OLD = "/usr/share/common-licenses/Artistic"


def xor(data, key=KEY):
    return bytes(b ^ key[i % 8] for i, b in enumerate(data))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_backing(root):
    """The tree, the pair and the records' folder; answers the encrypted files and old outputs."""
    if os.path.exists(root):
        shutil.rmtree(root)
    originals = {
        "tree/icon.png": read(ICON),              # verified
        "tree/licence.txt": read(TEXT),           # unchecked
        "tree/wrong.png": read(TEXT_OTHER),       # a mismatch
        "tree/replaced.txt": read(TEXT),          # an existing output replaced
        "tree/folder/a.png": read(ICON_SMALL),    # a folder of several files
        "tree/folder/b.txt": read(TEXT_OTHER),
        "tree/folder/c.png": read(ICON_OTHER),
    }
    for name, data in originals.items():
        write(os.path.join(root, name + ".zonk"), xor(data))
    old_outputs = {"tree/replaced.txt": read(TEXT_OLD)}
    for name, data in old_outputs.items():
        write(os.path.join(root, name), data)
    write(os.path.join(root, "pair/photo.png"), read(PAIR_ICON))
    write(os.path.join(root, "pair/photo.png.zonk"), xor(read(PAIR_ICON)))
    write(os.path.join(root, "records/results.log"), b"the log of an earlier run\r\n")
    encrypted = {name + ".zonk": xor(data) for name, data in originals.items()}
    return encrypted, old_outputs


# Each run: its arguments (the mount's paths filled in) and whether its log and report are kept.
RUNS = {
    "pair-delete": ["--pair", "{m}/pair/photo.png.zonk", "{m}/pair/photo.png", "--delete-encrypted"],
    "key-delete": ["--key", KEY.hex().upper(), "--delete-encrypted"],
    "pair-keep": ["--pair", "{m}/pair/photo.png", "{m}/pair/photo.png.zonk"],
}


def run_arguments(run, mount):
    args = [a.format(m=mount) for a in RUNS[run]]
    return args + ["--log", f"{mount}/records/results.log", "--report", f"{mount}/records/report.jsonl",
                   f"{mount}/tree"]


class Mount:
    """crash_fs over `backing` at `mount`, with its settings, for the length of a `with`."""

    def __init__(self, fs, backing, mount, settings):
        self.fs, self.backing, self.mount, self.settings = fs, backing, mount, settings

    def __enter__(self):
        os.makedirs(self.mount, exist_ok=True)
        self.process = subprocess.Popen([self.fs, self.backing, self.mount, *self.settings, "-f"],
                                        stderr=subprocess.PIPE)
        for _ in range(200):
            if os.path.ismount(self.mount):
                return self
            if self.process.poll() is not None:
                raise RuntimeError("crash_fs did not mount: " + self.process.stderr.read().decode())
            time.sleep(0.01)
        raise RuntimeError("crash_fs did not mount in time")

    def __exit__(self, *exc):
        subprocess.run(["fusermount3", "-u", self.mount], check=False)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return False


def check_state(state, encrypted, old_outputs, old_log, new_log, new_report):
    """What the state lost or holds wrongly (empty when nothing), and its temporary names."""
    faults = []
    for name, data in encrypted.items():
        output = name[: -len(".zonk")]
        decrypted = xor(data)
        found_encrypted = os.path.isfile(os.path.join(state, name)) and read(os.path.join(state, name)) == data
        output_path = os.path.join(state, output)
        found_output = os.path.isfile(output_path) and read(output_path)
        if os.path.isfile(os.path.join(state, name)) and not found_encrypted:
            faults.append(f"{name}: the encrypted file is not whole")
        if found_output is not False and found_output != decrypted and found_output != old_outputs.get(output):
            faults.append(f"{output}: holds {len(found_output)} bytes that are neither its old content nor the output")
        if not found_encrypted and found_output != decrypted:
            faults.append(f"{name}: lost (neither the encrypted file nor its whole output)")
    for name in ("pair/photo.png", "pair/photo.png.zonk"):
        if not os.path.isfile(os.path.join(state, name)):
            faults.append(f"{name}: gone")
    log = os.path.join(state, "records/results.log")
    if not os.path.isfile(log) or read(log) not in (old_log, new_log):
        faults.append("results.log: neither its old content nor the new log whole")
    report = os.path.join(state, "records/report.jsonl")
    if os.path.exists(report) and read(report) not in (b"", new_report):
        faults.append("report.jsonl: neither missing, empty nor whole")
    temporaries = []
    for folder, _, files in os.walk(state):
        temporaries += [os.path.relpath(os.path.join(folder, f), state) for f in files if TEMPORARY.match(f)]
    return faults, temporaries


MODELS = ("strict", "prefix", "reorder")


def states_by_model(states_dir):
    by_model = {model: [] for model in MODELS}
    for name in sorted(os.listdir(states_dir)):
        point, model = name.split("-", 1)
        by_model[model.split("-")[0]].append((int(point), os.path.join(states_dir, name)))
    return by_model


def crash(args):
    totals = {m: {"runs": 0, "points": 0, "states": 0, "lost": 0, "temporaries": 0} for m in MODELS}
    kinds = {}  # each kind of loss: how many states show it, and the first of them
    for run in RUNS:
        work = os.path.join(args.work, run)
        backing, mount, states = (os.path.join(work, d) for d in ("backing", "mount", "states"))
        encrypted, old_outputs = make_backing(backing)
        old_log = read(os.path.join(backing, "records/results.log"))
        if os.path.exists(states):
            shutil.rmtree(states)
        os.makedirs(states)
        counts = os.path.join(work, "counts")
        with Mount(args.fs, backing, mount, [f"states={states}", "cut=all", f"counts={counts}"]):
            done = subprocess.run([args.program, *run_arguments(run, mount)], capture_output=True)
        operations = int(dict(line.split() for line in read(counts).decode().splitlines())["ops"])
        # The run as a whole must have done what it says, its one mismatch aside (exit code 3):
        # otherwise its states prove little.
        if done.returncode not in (0, 3) or b"1 mismatched, 0 failed" not in done.stderr:
            sys.exit(f"explore.py: the run {run} ended with {done.returncode}: {done.stderr.decode()}")
        new_log = read(os.path.join(backing, "records/results.log"))
        new_report = read(os.path.join(backing, "records/report.jsonl"))
        if new_log == old_log or not new_report:
            sys.exit(f"explore.py: the run {run} did not replace its log or write its report")
        for model, found in states_by_model(states).items():
            t = totals[model]
            t["runs"] += 1
            # A cut after every operation; the states of one that changed nothing a power cut
            # leaves are those of the one before, and are checked once.
            t["points"] += operations
            for point, state in found:
                faults, temporaries = check_state(state, encrypted, old_outputs, old_log, new_log, new_report)
                t["states"] += 1
                t["lost"] += bool(faults)
                t["temporaries"] += bool(temporaries)
                for fault in faults:
                    kind = (model, run, fault)
                    count, first = kinds.get(kind, (0, point))
                    kinds[kind] = (count + 1, first)
        shutil.rmtree(states)
    for (model, run, fault), (count, first) in sorted(kinds.items()):
        print(f"LOST {model} {run}: {fault}: {count} states, the first a cut after operation {first}")
    for model, t in totals.items():
        print(f"{model}: {t['runs']} runs, {t['points']} crash points, {t['states']} states checked, "
              f"{t['lost']} states lost, {t['temporaries']} with a temporary name left")
    checked = sum(t["states"] for t in totals.values())
    lost = sum(t["lost"] for t in totals.values())
    print(f"crash states: {checked} checked, {lost} lost")
    return 1 if lost else 0


# ---- crash points of faults found, kept ----

# name, run, and the operation after which the power goes: the first one of that kind onto that
# path (after the first one onto `after`, when given), as crash_fs's journal names them.
KEPT_POINTS = [
    ("the new log renamed over the old one", "pair-delete", "rename", "/records/results.log", None),
    ("a kept output's folder flushed after its rename", "pair-delete", "fsyncdir", "/tree", "/tree/wrong.png"),
    ("a replaced output renamed over the old one", "pair-keep", "rename", "/tree/replaced.txt", None),
]


# One worker for these runs: a point is found by the order of the journal's operations, which
# several workers may change from one run to the next (the exploration above uses the default).
POINT_JOBS = ["--jobs", "1"]


def operation_number(journal, op, path, after):
    waiting = after is not None
    for line in journal.splitlines():
        number, kind, *paths = line.split(" ")
        if waiting:
            waiting = paths[-1] != after
        elif kind == op and paths[-1] == path:
            return int(number)
    return None


def points(args):
    failures = 0
    for name, run, op, path, after in KEPT_POINTS:
        work = os.path.join(args.work, "point-" + run)
        backing, mount, states = (os.path.join(work, d) for d in ("backing", "mount", "states"))
        journal_file = os.path.join(work, "journal")
        encrypted, old_outputs = make_backing(backing)
        old_log = read(os.path.join(backing, "records/results.log"))
        with Mount(args.fs, backing, mount, [f"journal={journal_file}"]):
            subprocess.run([args.program, *POINT_JOBS, *run_arguments(run, mount)], capture_output=True)
        new_log = read(os.path.join(backing, "records/results.log"))
        new_report = read(os.path.join(backing, "records/report.jsonl"))
        number = operation_number(read(journal_file).decode(), op, path, after)
        if number is None:
            print(f"FAILED: {name}: the run has no {op} of {path}")
            failures += 1
            continue
        # The same run again, the power cut after that operation and every later one refused.
        make_backing(backing)
        if os.path.exists(states):
            shutil.rmtree(states)
        os.makedirs(states)
        with Mount(args.fs, backing, mount, [f"states={states}", f"cut={number}"]):
            subprocess.run([args.program, *POINT_JOBS, *run_arguments(run, mount)], capture_output=True)
        found = [state for states_of in states_by_model(states).values() for _, state in states_of]
        lost = []
        for state in found:
            faults, _ = check_state(state, encrypted, old_outputs, old_log, new_log, new_report)
            lost += [f"{os.path.basename(state)}: {f}" for f in faults]
        print(f"{'ok' if found and not lost else 'FAILED'}: {name} (a cut after operation {number}, "
              f"{len(found)} states)")
        for fault in lost:
            print("  ", fault)
        failures += bool(lost) or not found
    return 1 if failures else 0


# ---- faults of the disk ----

def report_lines(path):
    with open(path, encoding="utf-8") as f:
        return {json.loads(line)["encrypted"]: json.loads(line) for line in f}


def fault_run(args, name, settings):
    """One run of pair-delete on a disk with `settings`, a power cut's states written after each of
    its operations: the run, its report, and what it or a state lost."""
    work = os.path.join(args.work, "fault-" + name)
    backing, mount, states = (os.path.join(work, d) for d in ("backing", "mount", "states"))
    encrypted, old_outputs = make_backing(backing)
    old_log = read(os.path.join(backing, "records/results.log"))
    if os.path.exists(states):
        shutil.rmtree(states)
    os.makedirs(states)
    with Mount(args.fs, backing, mount, [*settings, f"states={states}", "cut=all"]):
        done = subprocess.run([args.program, *run_arguments("pair-delete", mount)], capture_output=True)
    new_log = read(os.path.join(backing, "records/results.log"))
    new_report = read(os.path.join(backing, "records/report.jsonl"))
    lost = set(check_state(backing, encrypted, old_outputs, old_log, new_log, new_report)[0])
    for model in states_by_model(states).values():
        for _, state in model:
            lost.update(check_state(state, encrypted, old_outputs, old_log, new_log, new_report)[0])
    shutil.rmtree(states)
    return mount, done, report_lines(os.path.join(backing, "records/report.jsonl")), sorted(lost)


# name, crash_fs settings, the file that meets the fault, its outcome in the report, and what
# standard error must say of it.
FAULTS = [
    ("bad sector", ["read_fail=licence.txt.zonk@4096"], "tree/licence.txt.zonk", "failed",
     "reading the encrypted file failed"),
    ("no space", ["write_fail=2:ENOSPC"], None, "failed", "No space left on device"),
    ("over quota", ["write_fail=3:EDQUOT"], None, "failed", "quota"),
    ("fsync fails once", ["fsync_fail=1"], None, "failed", "flushing the output to disk failed"),
    ("folder flush fails", ["fsyncdir_fail=1"], None, "failed", "flushing its folder to disk failed"),
    ("vanished", ["vanish=icon.png.zonk"], "tree/icon.png.zonk", "not-opened", "could not be opened"),
    ("slow", ["delay_us=2000"], None, None, None),
]


def faults(args):
    failures = []
    for name, settings, victim, outcome, reason in FAULTS:
        mount, done, report, lost = fault_run(args, name.replace(" ", "-"), settings)
        stderr = done.stderr.decode(errors="replace")
        # Nothing lost, after the run nor in any state a power cut during it leaves; a vanished
        # file is gone by someone else's hand, not by the run's.
        problems = [f for f in lost if victim is None or victim not in f or outcome != "not-opened"]
        if outcome is None:
            if "1 mismatched, 0 failed" not in stderr or any(
                    r["outcome"] != "decrypted-and-deleted" and r["check"] != "mismatch" for r in report.values()):
                problems.append(f"the slow run did not restore everything (exit {done.returncode})")
        else:
            hit = [k for k, r in report.items() if r["outcome"] == outcome]
            if victim is not None:
                hit = [k for k in hit if k == f"{mount}/{victim}"]
            if not hit:
                problems.append(f"no file ended as {outcome}: {sorted((k, r['outcome']) for k, r in report.items())}")
            if reason.lower() not in stderr.lower():
                problems.append(f"standard error does not say '{reason}': {stderr}")
            if done.returncode != 3:
                problems.append(f"exit code {done.returncode}, not 3")
            # The run goes on: the files the fault did not meet are restored.
            others = [r for k, r in report.items() if k not in hit and r["check"] != "mismatch"]
            if not any(r["outcome"] == "decrypted-and-deleted" for r in others):
                problems.append("no other file was restored after the fault")
        said = "; ".join(line for line in stderr.splitlines() if "not decrypted" in line)
        print(f"{'ok' if not problems else 'FAILED'}: {name}: {said or 'every file restored'}")
        failures += [f"{name}: {p}" for p in problems]
    for failure in failures:
        print("  ", failure)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--fs", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--skip-without-fuse", action="store_true",
                        help="exit 77 (a skipped test) where FUSE cannot be mounted, instead of failing")
    parser.add_argument("what", choices=["crash", "points", "faults"])
    args = parser.parse_args()
    why_not = ("/dev/fuse is missing (a chroot without /dev bind-mounted?)" if not os.path.exists("/dev/fuse")
               else "mounting FUSE needs root" if os.geteuid() != 0 else None)
    if why_not:
        print(f"explore.py: {why_not}: FUSE cannot be mounted here", file=sys.stderr)
        sys.exit(77 if args.skip_without_fuse else 1)
    sys.exit({"crash": crash, "points": points, "faults": faults}[args.what](args))


if __name__ == "__main__":
    main()
