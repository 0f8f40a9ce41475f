#!/usr/bin/env python3
"""Holds a manual page against the program it documents.

    check_man_page.py PROGRAM PAGE

Every option that `PROGRAM --help` lists must be described under OPTIONS, every option described
there must be one the program accepts, EXIT STATUS must list exactly the exit codes that --help
names, and every number of files restored at once on a kind of volume that the page states must
be the one --help states. The page is rendered by man(1), which must not warn about it.
"""
import os
import re
import subprocess
import sys

from help_options import default_jobs, default_jobs_problems, help_option_names


def rendered_sections(page):
    environment = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=environment, check=True)
    if result.stderr.strip():
        sys.exit(f"man warns about {page}:\n{result.stderr}")
    sections, current = {}, None
    for line in result.stdout.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            current = line
            sections[current] = []
        elif current:
            sections[current].append(line)
    return sections


def main():
    program, page = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    sections = rendered_sections(page)
    problems = []

    help_options = help_option_names(help_text)
    page_options = set()
    for line in sections.get("OPTIONS", []):
        match = re.match(r"^ {7}(-[^ ,]*(?:, -[^ ,]*)*)", line)
        if match:
            page_options.update(name.strip() for name in match.group(1).split(","))
    if not help_options:
        problems.append("--help lists no options")
    for name in sorted(help_options - page_options):
        problems.append(f"{name} is in --help but not under OPTIONS")
    for name in sorted(page_options):
        # An option the program does not know is refused as such, whatever else is missing.
        result = subprocess.run([program, name], capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if "unknown option" in result.stderr:
            problems.append(f"{name} is under OPTIONS but the program does not know it")

    codes_text = help_text[help_text.find("Exit codes:"):]
    help_codes = set(re.findall(r"(?:^|[:;]\s*)(\d+) ", codes_text, re.MULTILINE))
    page_codes = {m.group(1) for line in sections.get("EXIT STATUS", [])
                  if (m := re.match(r"^ {7}(\d+)\s", line))}
    if not help_codes:
        problems.append("--help names no exit codes")
    if help_codes != page_codes:
        problems.append(f"exit codes: --help names {sorted(help_codes, key=int)}, "
                        f"EXIT STATUS lists {sorted(page_codes, key=int)}")

    page_text = "\n".join(line for lines in sections.values() for line in lines)
    problems += default_jobs_problems("the page", page_text, default_jobs(help_text))

    for problem in problems:
        print(f"{page}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{page}: {len(page_options)} options and exit codes {sorted(page_codes, key=int)} as the program has them")


if __name__ == "__main__":
    main()
