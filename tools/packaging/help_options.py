"""The option names `PROGRAM --help` lists, for the checks of the documents that describe them."""
import re


def help_option_names(help_text):
    """Every spelling in the first column of --help: "  -n, --dry-run ..." or "      --pair ..."."""
    names = set()
    for match in re.finditer(r"^  (?:(-[a-zA-Z]), |    )(--[a-z][-a-z]*)", help_text, re.MULTILINE):
        names.update(name for name in match.groups() if name)
    return names
