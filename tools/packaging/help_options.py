"""What `PROGRAM --help` lists, for the checks of the documents that describe it."""
import re

# The kinds of volume whose number of workers --help states, as the documents name them.
VOLUME_PLACES = ("network share", "local disk", "removable media")


def help_option_names(help_text):
    """Every spelling in the first column of --help: "  -n, --dry-run ..." or "      --pair ..."."""
    names = set()
    for match in re.finditer(r"^  (?:(-[a-zA-Z]), |    )(--[a-z][-a-z]*)", help_text, re.MULTILINE):
        names.update(name for name in match.groups() if name)
    return names


def _stated_jobs(text, place):
    """Every "N on a PLACE" of a text, line breaks and indents read as single spaces."""
    return [int(n) for n in re.findall(r"(\d+) on (?:a )?" + place, " ".join(text.split()))]


def default_jobs(help_text):
    """The files restored at once on each kind of volume by default, as --help states them (the
    program builds that text from the figures its runs use)."""
    return {place: stated[0] for place in VOLUME_PLACES if (stated := _stated_jobs(help_text, place))}


def default_jobs_problems(document, text, help_jobs):
    """Where `document` states another number of workers per volume than --help, or none."""
    problems = []
    for place in VOLUME_PLACES:
        if place not in help_jobs:
            problems.append(f"--help states no number of files at once on a {place}")
            continue
        stated = _stated_jobs(text, place)
        if not stated:
            problems.append(f"{document} states no number of files at once on a {place}")
        problems += [f"{document} states {n} files at once on a {place}, the program {help_jobs[place]}"
                     for n in stated if n != help_jobs[place]]
    return problems
