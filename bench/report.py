#!/usr/bin/env python3
"""Summarise the benchmark: medians and ratios from hyperfine JSON files, plus peak memory.

Usage: report.py RESULTS_DIR

Reads RESULTS_DIR/<row>.round*.json (hyperfine --export-json, commands named "candidate" and
"baseline"), RESULTS_DIR/rows.tsv (row id, title, candidate text, baseline text, target
ratio, bytes processed or 0) and RESULTS_DIR/memory.tsv (label, max RSS in KiB per run).
Prints the table and writes summary.txt and summary.json into RESULTS_DIR.
"""

import glob
import json
import os
import statistics
import sys


def load_times(results: str, row: str) -> dict:
    times = {"candidate": [], "baseline": []}
    for path in sorted(glob.glob(os.path.join(results, f"{row}.round*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times[r["command"]].extend(r["times"])
    return times


def fmt_s(t: float) -> str:
    return f"{t * 1000:9.1f} ms" if t < 10 else f"{t:9.2f} s "


def main() -> int:
    results = sys.argv[1]
    out_lines = []
    summary = {"rows": [], "memory": None}

    def say(line=""):
        out_lines.append(line)

    # Ratios hold for the processor they were measured on; the summary names it.
    processor = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                processor = line.split(":", 1)[1].strip()
                break
    summary["processor"] = processor
    say(f"processor: {processor}, {os.cpu_count()} logical cores")
    say(f"{'row':<48} {'candidate':>12} {'baseline':>12} {'ratio':>7} {'target':>8}  result")
    say("-" * 100)
    with open(os.path.join(results, "rows.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for row_id, title, cand_text, base_text, target, nbytes in rows:
        t = load_times(results, row_id)
        if not t["candidate"] or not t["baseline"]:
            say(f"{title:<48} (no measurements)")
            continue
        mc = statistics.median(t["candidate"])
        mb = statistics.median(t["baseline"])
        ratio = mc / mb
        if target == "-":
            target, verdict, target_text = None, "info", "-"
        else:
            target = float(target)
            verdict = "PASS" if ratio <= target else "MISS"
            target_text = "<= " + format(target, "g")
        say(f"{title:<48} {fmt_s(mc):>12} {fmt_s(mb):>12} {ratio:7.2f} {target_text:>8}  {verdict}")
        entry = {
            "row": row_id, "title": title, "candidate": cand_text, "baseline": base_text,
            "runs_candidate": len(t["candidate"]), "runs_baseline": len(t["baseline"]),
            "median_candidate_s": mc, "median_baseline_s": mb,
            "min_candidate_s": min(t["candidate"]), "min_baseline_s": min(t["baseline"]),
            "max_candidate_s": max(t["candidate"]), "max_baseline_s": max(t["baseline"]),
            "time_ratio": ratio, "target_time_ratio": target, "verdict": verdict,
        }
        # Spread of the ratio between rounds (each round: its own warm-up, both commands).
        per_round = []
        for path in sorted(glob.glob(os.path.join(results, f"{row_id}.round*.json"))):
            with open(path) as f:
                m = {r["command"]: statistics.median(r["times"]) for r in json.load(f)["results"]}
            if "candidate" in m and "baseline" in m:
                per_round.append(m["candidate"] / m["baseline"])
        if per_round:
            entry["round_ratios"] = per_round
            say(f"{'':<48} ratio per round: " + " ".join(f"{x:.2f}" for x in per_round))
        nbytes = int(nbytes)
        if nbytes:
            mib = nbytes / (1 << 20)
            entry["throughput_candidate_mib_s"] = mib / mc
            entry["throughput_baseline_mib_s"] = mib / mb
            entry["throughput_ratio"] = mb / mc
            goal = f" (target >= {1 / target:.2f})" if target else ""
            say(f"{'':<48} {mib / mc:8.0f} MiB/s {mib / mb:6.0f} MiB/s  throughput ratio {mb / mc:.2f}{goal}")
        summary["rows"].append(entry)

    mem_path = os.path.join(results, "memory.tsv")
    if os.path.exists(mem_path):
        mem = {}
        with open(mem_path) as f:
            for line in f:
                label, kib = line.split()
                mem.setdefault(label, []).append(int(kib))
        if "16MiB" in mem and "1GiB" in mem:
            small = statistics.median(mem["16MiB"])
            big = statistics.median(mem["1GiB"])
            ratio = big / small
            # "About the same": within 10% (a size-dependent buffer would be ~64x larger).
            verdict = "PASS" if ratio <= 1.10 else "MISS"
            say()
            say(f"{'peak memory (max RSS, median)':<48} {'16 MiB file':>12} {'1 GiB file':>12} {'ratio':>7} {'target':>8}  result")
            say(f"{'':<48} {small:9.0f} KiB {big:9.0f} KiB {ratio:7.2f} {'<= 1.1':>8}  {verdict}")
            summary["memory"] = {"max_rss_kib_16mib": mem["16MiB"], "max_rss_kib_1gib": mem["1GiB"],
                                 "median_16mib_kib": small, "median_1gib_kib": big,
                                 "ratio": ratio, "verdict": verdict}

    text = "\n".join(out_lines) + "\n"
    sys.stdout.write(text)
    with open(os.path.join(results, "summary.txt"), "w") as f:
        f.write(text)
    with open(os.path.join(results, "summary.json"), "w") as f:
        json.dump(summary, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
