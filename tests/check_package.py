#!/usr/bin/python3
"""Reads a built package of sort3 and checks its layout and texts.

Usage: check_package.py [--no-man] deb|tgz|zip|source ARCHIVE VERSION

--no-man: the manuals are unpacked and read, but not rendered by man.

Every failure is printed; the exit status is 1 if there was any.
"""

import email.utils
import fnmatch
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from checklist import check, finish



def ar_members(data):
    """The members of an ar archive (a .deb), by name."""
    check(data.startswith(b"!<arch>\n"), "not an ar archive")
    members, pos = {}, 8
    while pos + 60 <= len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode().strip().rstrip("/")
        size = int(header[48:58].decode().strip())
        members[name] = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size % 2)
    return members


def is_stripped_elf(data):
    return data.startswith(b"\x7fELF") and b".symtab" not in data


render_manuals = True


def check_manual(name, compressed, version, chinese):
    text = gzip.decompress(compressed)
    check(compressed[4:8] == b"\0\0\0\0", f"{name}: the gzip header holds a time stamp")
    check(f'"sort3 {version}"'.encode() in text, f"{name}: the header does not name sort3 {version}")
    if not render_manuals:
        return
    with tempfile.NamedTemporaryFile(suffix=".1") as page:
        page.write(text)
        page.flush()
        env = dict(os.environ, LANG="C.UTF-8", MANWIDTH="80")
        env.pop("LC_ALL", None)
        run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page.name],
                             capture_output=True, env=env)
        warnings = [line for line in run.stderr.decode().splitlines() if line.strip()]
        if chinese:  # CJK text has no spaces to break at; nothing else is allowed
            warnings = [w for w in warnings if "can't break line" not in w]
        check(run.returncode == 0 and not warnings, f"{name}: man warns: {warnings}")
        shown = subprocess.run(["man", "-l", page.name], capture_output=True, env=env).stdout.decode()
        for heading in (["名称", "概要", "描述", "退出状态", "报告问题"] if chinese else
                        ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "REPORTING BUGS"]):
            check(heading in shown, f"{name}: the rendered page has no {heading}")
        # Where faults are reported: the home page and contact the build was
        # given (SORT3_HOMEPAGE, SORT3_CONTACT in the environment of the
        # test), else that the build names none.
        homepage, contact = os.environ.get("SORT3_HOMEPAGE", ""), os.environ.get("SORT3_CONTACT", "")
        flat = " ".join(shown.split())
        for given in (homepage, contact):
            check(not given or given in flat, f"{name}: the page does not name {given}")
        if not homepage and not contact:
            check(("没有写明报告问题" if chinese else "names no address") in flat,
                  f"{name}: the page does not say that the build names no address")


def check_notices(name, text, parts):
    """The notices of the code of others in the program: each part's own."""
    check(text.startswith("sort3 "), f"{name}: not sort3's notices")
    for part, words in parts.items():
        check(words in text, f"{name}: no notice of {part} ({words!r})")


# What each program built by zig contains of others' code, by a phrase of its
# notice; the MinGW program's.
ZIG_PARTS = {"musl": "Rich Felker", "zig's runtime": "Copyright (c) Zig contributors"}
MINGW_PARTS = {"mingw-w64's start-up code": "has no copyright assigned",
               "gdtoa": "the name of Lucent or any of its entities",
               "mingw_vfprintf.c": "without restriction of copyright",
               "mingw-w64 (ZPL 2.1)": "Servicemarks (sm)",
               "GCC's runtime": "GCC RUNTIME LIBRARY EXCEPTION"}


def check_linux_tree(files, prefix, version, linked_in=False):
    """files: path below the root -> (mode, bytes); linked_in: the program is
    zig's, with musl and zig's runtime linked in, whose notices it carries."""
    expected = {
        f"{prefix}bin/sort3",
        f"{prefix}share/man/man1/sort3.1.gz",
        f"{prefix}share/man/zh_CN/man1/sort3.1.gz",
        f"{prefix}share/doc/sort3/README.md",
        f"{prefix}share/doc/sort3/README.zh-CN.md",
        f"{prefix}share/doc/sort3/copyright",
        f"{prefix}share/doc/sort3/changelog.gz",
    }
    if linked_in:
        expected |= {f"{prefix}share/doc/sort3/LICENSE",
                     f"{prefix}share/doc/sort3/THIRD-PARTY-NOTICES.txt"}
    check(set(files) == expected, f"files: {sorted(files)}, expected {sorted(expected)}")
    for path, (mode, data) in files.items():
        want = 0o755 if path.endswith("bin/sort3") else 0o644
        check(mode == want, f"{path}: mode {oct(mode)}, expected {oct(want)}")
    binary = files.get(f"{prefix}bin/sort3", (0, b""))[1]
    check(is_stripped_elf(binary), "bin/sort3 is not a stripped ELF program")
    doc = f"{prefix}share/doc/sort3/"
    copyright_text = files.get(doc + "copyright", (0, b""))[1].decode()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "copyright is not in the machine-readable format")
    check("License: Expat\n Permission is hereby granted" in copyright_text,
          "copyright lacks the license text")
    # A paragraph for the program itself, when it holds others' code, must
    # name it where this file holds it (bin/ in a tarball, usr/bin/ in a
    # package).
    program = "bin/sort3" if prefix.endswith("/") and not prefix.startswith("usr") else "usr/bin/sort3"
    patterns = [line.split()[1:] for line in copyright_text.splitlines()
                if line.startswith("Files:") and line.split()[1:] != ["*"]]
    for listed in patterns:
        check(any(fnmatch.fnmatchcase(program, pattern) for pattern in listed),
              f"copyright: Files: {' '.join(listed)} does not name {program}, where the program is")
    if linked_in:
        notices = files.get(doc + "THIRD-PARTY-NOTICES.txt", (0, b""))[1].decode()
        check_notices("THIRD-PARTY-NOTICES.txt", notices, ZIG_PARTS)
        check(patterns and "musl " in copyright_text,
              "copyright does not name the program's other parts")
    changelog = gzip.decompress(files.get(doc + "changelog.gz", (0, b""))[1]).decode()
    check(changelog.startswith(f"sort3 ({version}) "), f"changelog starts: {changelog[:40]!r}")
    check("\n -- " in changelog, "changelog has no trailer line")
    # Each entry newer than the one below it, releases of one day included
    # (Debian's changelog is read in that order).
    times = [email.utils.parsedate_to_datetime(line.split("  ")[-1])
             for line in changelog.splitlines() if line.startswith(" -- ")]
    check(all(newer > older for newer, older in zip(times, times[1:])),
          f"changelog: its entries' times do not fall from the top: {times}")
    check(max(len(line) for line in changelog.splitlines()) <= 80, "changelog lines over 80")
    for name, chinese in (("share/man/man1/sort3.1.gz", False),
                          ("share/man/zh_CN/man1/sort3.1.gz", True)):
        if prefix + name in files:
            check_manual(name, files[prefix + name][1], version, chinese)


def tar_files(tar):
    files = {}
    for member in tar.getmembers():
        check(member.uid == 0 and member.gid == 0, f"{member.name}: owner {member.uid}:{member.gid}")
        if member.isdir():
            check(member.mode & 0o777 == 0o755, f"{member.name}/: mode {oct(member.mode)}")
        elif member.isfile():
            files[member.name.removeprefix("./")] = (member.mode & 0o777,
                                                    tar.extractfile(member).read())
    return files


def check_deb(path, version):
    members = ar_members(open(path, "rb").read())
    check(list(members)[:1] == ["debian-binary"], f"ar members: {list(members)}")
    data = next((v for k, v in members.items() if k.startswith("data.tar")), b"")
    control = next((v for k, v in members.items() if k.startswith("control.tar")), b"")
    with tarfile.open(fileobj=io.BytesIO(control)) as tar:
        fields = tar.extractfile("./control").read().decode()
    check(f"\nVersion: {version}\n" in fields, "control: wrong Version")
    # The project's home page and contact where the build was given them;
    # the Maintainer a reserved address otherwise, as the format needs one.
    homepage, contact = os.environ.get("SORT3_HOMEPAGE", ""), os.environ.get("SORT3_CONTACT", "")
    check((f"\nHomepage: {homepage}\n" in fields) if homepage else "\nHomepage:" not in fields,
          f"control: the Homepage is not '{homepage}'")
    maintainer = contact or "sort3 developers <sort3@example.org>"
    check(f"\nMaintainer: {maintainer}\n" in fields, f"control: the Maintainer is not {maintainer}")
    description = fields[fields.index("Description:"):]
    check(description.count("\n ") >= 2, "control: no extended description")
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        check_linux_tree(tar_files(tar), "usr/", version)
        # As dpkg-gencontrol counts it, whatever file system the package was built on.
        kib = sum(1 if m.isdir() else (m.size + 1023) // 1024
                  for m in tar.getmembers() if m.name not in (".", "./"))
    check(f"\nInstalled-Size: {kib}\n" in fields, f"control: Installed-Size is not {kib}")


def check_tgz(path, version):
    top = os.path.basename(path).removesuffix(".tar.gz")
    check(re.fullmatch(rf"sort3-{re.escape(version)}-(linux|macos|freebsd|netbsd|openbsd)-\w+(-glibc|-musl)?", top),
          f"{top}: not sort3-{version}-SYSTEM-ARCH[-LIBC]")
    # The static program (no C library named) and the musl one are zig's.
    linked_in = re.search(r"-linux-\w+?(-musl)?$", top) is not None
    with tarfile.open(path) as tar:
        check_linux_tree(tar_files(tar), f"{top}/", version, linked_in)


def check_source(path, version):
    """The source archive: one folder sort3-VERSION/ holding what builds, tests
    and packages the program, and nothing of git or of a build."""
    top = f"sort3-{version}/"
    with tarfile.open(path) as tar:
        files = tar_files(tar)
        names = [member.name for member in tar.getmembers()]
    check(all(name == top.rstrip("/") or name.startswith(top) for name in names),
          f"not everything is under {top}: {[n for n in names if not n.startswith(top)][:5]}")
    for needed in ["CMakeLists.txt", "CMakePresets.json", "LICENSE", "CHANGELOG.md", "README.md",
                   "src/main.cpp", "tests/CMakeLists.txt", "packaging/cpack/archive.cmake",
                   "docs/sort3.1.in", "packaging/CMakeLists.txt"]:
        check(top + needed in files, f"{needed} is missing")
    for name in names:
        parts = name.split("/")
        check(".git" not in parts and "build" not in parts[1:2], f"{name} does not belong there")
        check(not name.endswith(("CMakeCache.txt", ".o", ".a")), f"{name} is build output")


def check_windows_text(name, data):
    check(data.startswith(b"\xef\xbb\xbf"), f"{name}: no UTF-8 byte-order mark")
    check(data.count(b"\n") == data.count(b"\r\n") and b"\n" in data,
          f"{name}: not every line ends in CR LF")
    try:
        return data[3:].decode("utf-8")
    except UnicodeDecodeError:
        check(False, f"{name}: not UTF-8")
        return ""


def zip_owners(info):
    """The owner ids an entry's Info-ZIP Unix field (0x7875) records, if any."""
    extra, pos = info.extra, 0
    while pos + 4 <= len(extra):
        kind, size = int.from_bytes(extra[pos:pos + 2], "little"), int.from_bytes(
            extra[pos + 2:pos + 4], "little")
        body = extra[pos + 4:pos + 4 + size]
        if kind == 0x7875 and len(body) >= 2:
            uid_size = body[1]
            uid = int.from_bytes(body[2:2 + uid_size], "little")
            gid_size = body[2 + uid_size]
            gid = int.from_bytes(body[3 + uid_size:3 + uid_size + gid_size], "little")
            return uid, gid
        pos += 4 + size
    return None


def check_zip(path, version):
    folder = f"sort3-{version}-win32/"
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            owners = zip_owners(info)
            check(owners in (None, (0, 0)), f"{info.filename}: owner {owners}")
        names = {i.filename for i in archive.infolist() if not i.is_dir()}
        expected = {folder + "sort3.exe", folder + "README.txt", folder + "LICENSE.txt",
                    folder + "THIRD-PARTY-NOTICES.txt"}
        check(names == expected, f"files: {sorted(names)}, expected {sorted(expected)}")
        if names != expected:
            return
        check(archive.read(folder + "sort3.exe").startswith(b"MZ"), "sort3.exe is not a program")
        readme = check_windows_text("README.txt", archive.read(folder + "README.txt"))
        chinese, english = readme.find("使用方法"), readme.find("How to use it")
        check(0 <= chinese < english, "README.txt: not Chinese first, then English")
        check(f"sort3 {version}" in readme, "README.txt does not name the version")
        # The pause line is the interpreter's, in the language of Windows.
        for pause in ("请按任意键继续. . .", "Press any key to continue . . ."):
            check(pause in readme, f"README.txt does not show the pause line {pause}")
        license_text = check_windows_text("LICENSE.txt", archive.read(folder + "LICENSE.txt"))
        check(license_text.startswith("MIT License"), "LICENSE.txt is not the MIT license")
        notices = check_windows_text("THIRD-PARTY-NOTICES.txt",
                                     archive.read(folder + "THIRD-PARTY-NOTICES.txt"))
        check_notices("THIRD-PARTY-NOTICES.txt", notices, MINGW_PARTS)


def main():
    global render_manuals
    args = sys.argv[1:]
    if args[:1] == ["--no-man"]:
        render_manuals = False
        args = args[1:]
    kind, path, version = args[:3]
    {"deb": check_deb, "tgz": check_tgz, "zip": check_zip, "source": check_source}[kind](
        path, version)
    finish(os.path.basename(path))


if __name__ == "__main__":
    main()
