#!/usr/bin/python3
"""Checks the Windows programs of a package as Windows will see them.

    check_executables.py VERSION FILE.exe...

For each program: its version resource (the fixed file version and the FileVersion, ProductName,
CompanyName and OriginalFilename strings) says VERSION and this product, and it imports only
system DLLs, since the package ships none beside it. decrypt_Quorvale.exe must also carry a
manifest that asks for administrator rights, as its read-me tells the user, and the icon group
MAINICON with its seven images.
"""
import os
import re
import struct
import sys

import pefile

PRODUCT = "Tervane Decrypter for Quorvale"
COMPANY = "Tervane Ltd"
# DLLs of a mingw-w64 or Qt build that a bare Windows does not have.
NOT_ON_WINDOWS = re.compile(r"^(qt6|lib|mingw)", re.IGNORECASE)


def version_strings(pe):
    strings = {}
    for file_info in getattr(pe, "FileInfo", []):
        for entry in file_info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def manifest(pe):
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for resource_type in resources.entries if resources else []:
        if resource_type.id != pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            continue
        for name in resource_type.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return pe.get_data(data.OffsetToData, data.Size).decode("utf-8", "replace")
    return None


# (pixels, bits per pixel) of the icon group's images, in order.
ICON_IMAGES = [(48, 8), (32, 8), (16, 8), (256, 32), (48, 32), (32, 32), (16, 32)]


def icon_group(pe, wanted):
    """The (pixels, bits) of each image of the named icon group, or None when there is none."""
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for resource_type in resources.entries if resources else []:
        if resource_type.id != pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
            continue
        for entry in resource_type.directory.entries:
            if str(entry.name) != wanted:
                continue
            data = entry.directory.entries[0].data.struct
            raw = pe.get_data(data.OffsetToData, data.Size)
            count = struct.unpack_from("<H", raw, 4)[0]
            images = []
            for i in range(count):
                width, _, _, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", raw, 6 + 14 * i)
                images.append((width or 256, bits))
            return images
    return None


def check(path, version):
    problems = []
    pe = pefile.PE(path)
    name = os.path.basename(path)
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        return [f"{name}: no version resource"]
    info = fixed[0]
    fixed_version = "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                                     info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)
    if fixed_version != version:
        problems.append(f"{name}: fixed file version {fixed_version}, not {version}")
    strings = version_strings(pe)
    for key, want in (("FileVersion", version), ("ProductName", PRODUCT), ("CompanyName", COMPANY),
                      ("OriginalFilename", name)):
        if strings.get(key) != want:
            problems.append(f"{name}: {key} is {strings.get(key)!r}, not {want!r}")
    pe.parse_data_directories()
    for dll in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if NOT_ON_WINDOWS.match(dll.dll.decode()):
            problems.append(f"{name}: imports {dll.dll.decode()}, which the package does not ship")
    if name.lower() == "decrypt_quorvale.exe":
        text = manifest(pe) or ""
        if not re.search(r'requestedExecutionLevel\s+level="requireAdministrator"', text):
            problems.append(f"{name}: its manifest does not ask for administrator rights")
        images = icon_group(pe, "MAINICON")
        if images != ICON_IMAGES:
            problems.append(f"{name}: icon group MAINICON holds {images}, not {ICON_IMAGES}")
    if not problems:
        print(f"{name}: version {fixed_version}, {strings['ProductName']}, system DLLs only")
    return problems


def main():
    version = sys.argv[1]
    problems = [problem for path in sys.argv[2:] for problem in check(path, version)]
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems or len(sys.argv) < 3 else 0)


if __name__ == "__main__":
    main()
