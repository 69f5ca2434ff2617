#!/usr/bin/python3
"""Reads the version information, the manifest and the icon back from
sort3.exe.

Usage: check_resources.py SORT3_EXE VERSION

Every failure is printed; the exit status is 1 if there was any.
"""

import sys
import xml.etree.ElementTree as ET

import pefile

from checklist import check, finish

SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
KEYS = ["CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
        "ProductName", "ProductVersion"]
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V2 = "{urn:schemas-microsoft-com:asm.v2}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"



def version_tables(pe):
    tables = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode()] = {k.decode(): v.decode()
                                                 for k, v in table.entries.items()}
    return tables


def manifest(pe):
    for kind in getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None).entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            for entry in kind.directory.entries:
                check(entry.id == 1, f"manifest resource id {entry.id}, expected 1")
                data = entry.directory.entries[0].data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return None


def icon_sizes(pe):
    """The sizes of the images of the program's first icon group."""
    for kind in getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None).entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
            data = kind.directory.entries[0].directory.entries[0].data.struct
            group = pe.get_data(data.OffsetToData, data.Size)
            count = int.from_bytes(group[4:6], "little")
            # Each entry: width, height (0 for 256), ...; 14 bytes each.
            return sorted((group[6 + 14 * i] or 256) for i in range(count))
    return []


def main():
    path, version = sys.argv[1:3]
    pe = pefile.PE(path)

    tables = version_tables(pe)
    check(set(tables) == {"080404B0", "040904B0"},
          f"version tables {sorted(tables)}, expected Simplified Chinese and English")
    for lang, table in tables.items():
        for key in KEYS:
            check(table.get(key), f"{lang}: no {key}")
        check(table.get("FileVersion") == version, f"{lang}: FileVersion {table.get('FileVersion')}")
        check(table.get("ProductVersion") == version,
              f"{lang}: ProductVersion {table.get('ProductVersion')}")
        check(table.get("OriginalFilename") == "sort3.exe", f"{lang}: OriginalFilename")
    chinese = tables.get("080404B0", {}).get("FileDescription", "")
    check(any("\u4e00" <= ch <= "\u9fff" for ch in chinese), "the Chinese description has no Chinese")
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    # The four numbers: a release's three and 0; a development build's
    # (X.Y.Z+dev.N.gHASH) three and N; X.Y.Z+dev, outside git, three and 0.
    release, _, development = version.partition("+dev")
    numbers = [int(n) for n in release.split(".")] + [int(development.split(".")[1] if development else 0)]
    if fixed is None:
        check(False, "no fixed version information")
    else:
        ms, ls = fixed.FileVersionMS, fixed.FileVersionLS
        check([ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF] == numbers[:4],
              f"fixed file version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")

    text = manifest(pe)
    check(text is not None, "no manifest")
    if text is not None:
        # The form that Windows XP loads: each namespace declared once, on the
        # element that uses it, and no prefixed names.
        check(b"xmlns:" not in text, "the manifest uses prefixed namespaces")
        root = ET.fromstring(text)
        check(root.tag == ASM_V1 + "assembly" and root.get("manifestVersion") == "1.0",
              "the root is not an asm.v1 assembly of manifest version 1.0")
        identity = root.find(ASM_V1 + "assemblyIdentity")
        check(identity is not None and identity.get("version") == ".".join(map(str, numbers[:4])),
              "assemblyIdentity's version is not the project's")
        level = root.find(f"{ASM_V2}trustInfo/{ASM_V2}security/{ASM_V2}requestedPrivileges/"
                          f"{ASM_V2}requestedExecutionLevel")
        check(level is not None and level.get("level") == "asInvoker",
              "no requestedExecutionLevel asInvoker in an asm.v2 trustInfo")
        ids = {e.get("Id") for e in root.iter(COMPAT + "supportedOS")}
        check(ids == SUPPORTED_OS, f"supportedOS {sorted(ids)}")

    sizes = icon_sizes(pe)
    check(sizes == [16, 24, 32, 48, 256], f"the icon's images are {sizes}, not 16 to 256 pixels")

    finish(path)


if __name__ == "__main__":
    main()
