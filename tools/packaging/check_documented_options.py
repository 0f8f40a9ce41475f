#!/usr/bin/env python3
"""Holds the command line's page (docs/command-line.md) against the program it documents.

    check_documented_options.py PROGRAM PAGE

Every option that `PROGRAM --help` lists must have a row in the table above the page's first
section, and every option the table names must be one that --help lists. Every number of files
restored at once on a kind of volume that the page states must be the one --help states, which
the program takes from what its runs use.
"""
import re
import subprocess
import sys

from help_options import default_jobs, default_jobs_problems, help_option_names


def table_options(page):
    with open(page, encoding="utf-8") as text:
        lines = text.read().splitlines()
    options = set()
    for line in lines:
        if line.startswith("## "):
            break
        if line.startswith("| `-"):
            first_cell = line.split("|")[1]
            options.update(re.findall(r"(?<![\w-])(--?[a-zA-Z][-a-z]*)", first_cell))
    return options


def main():
    program, page = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    help_options = help_option_names(help_text)
    documented = table_options(page)
    problems = [f"{name} is in --help but not in the option table of {page}"
                for name in sorted(help_options - documented)]
    problems += [f"{name} is in the option table of {page} but not in --help"
                 for name in sorted(documented - help_options)]
    if not help_options:
        problems.append("--help lists no options")
    with open(page, encoding="utf-8") as text:
        problems += default_jobs_problems(page, text.read(), default_jobs(help_text))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
