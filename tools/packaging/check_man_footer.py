#!/usr/bin/env python3
"""Checks that a manual page's footer reads whole on an 80-column terminal.

    check_man_footer.py PAGE...

man(1) sets the .TH line's source, date and title in one footer line; a field too long runs into
the next ("... 1.0.0.1162026-12-16") or is cut. Each must stand apart, whole, within 80 columns.
"""
import gzip
import os
import re
import shlex
import subprocess
import sys


def header_fields(page):
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as text:
        for line in text:
            if line.startswith(".TH "):
                fields = shlex.split(line[4:])
                return {"title": f"{fields[0]}({fields[1]})", "date": fields[2], "source": fields[3]}
    sys.exit(f"{page}: no .TH line")


def main():
    problems = []
    for page in sys.argv[1:]:
        fields = header_fields(page)
        environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        shown = subprocess.run(["man", "-l", page], capture_output=True, text=True, env=environment,
                               check=True).stdout
        footer = [line for line in shown.splitlines() if line.strip()][-1]
        parts = re.split(r"\s{2,}", footer.strip())
        wanted = [fields["source"], fields["date"], fields["title"]]
        if len(footer) > 80 or parts != wanted:
            problems.append(f"{page}: the footer at 80 columns reads {footer!r}, not {wanted} apart")
    if problems:
        sys.exit("\n".join(problems))
    print(f"check_man_footer.py: the footer of {len(sys.argv) - 1} manual page(s) fits 80 columns")


main()
