"""The files inside a release file, by its family's own tools: dpkg-deb,
rpm2cpio and cpio, msiextract and msiinfo (msitools: the installed files and
the Icon table's icons); tar and ZIP files by Python."""

import io
import os
import subprocess
import tarfile
import tempfile
import zipfile

PROGRAMS = ("sort3", "sort3.exe")


def _tar_members(data):
    members = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for member in archive.getmembers():
            if member.isfile():
                members[member.name.lstrip("./")] = archive.extractfile(member).read()
    return members


def _extracted(command, cwd):
    subprocess.run(command, cwd=cwd, check=True, capture_output=True)
    members = {}
    for folder, _, names in os.walk(cwd):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as file:
                members[os.path.relpath(path, cwd)] = file.read()
    return members


def members(path):
    """{path inside: bytes} of every regular file in the release file at PATH;
    {} for one that is no archive (PKGBUILD)."""
    name = os.path.basename(path)
    if name.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True,
                              capture_output=True).stdout
        return _tar_members(data)
    if name.endswith(".tar.gz"):
        with open(path, "rb") as file:
            return _tar_members(file.read())
    if name.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    with tempfile.TemporaryDirectory(prefix="sort3-unpack.") as temp:
        if name.endswith(".rpm"):
            return _extracted(["sh", "-c", 'rpm2cpio "$1" | cpio -i -d --quiet', "sh",
                               os.path.abspath(path)], temp)
        if name.endswith(".msi"):
            files, tables = os.path.join(temp, "files"), os.path.join(temp, "tables")
            os.mkdir(files)
            os.mkdir(tables)
            contents = _extracted(["msiextract", "-C", files, os.path.abspath(path)], files)
            # The icon, which lives in the installer's Icon table, not among
            # the installed files: "Icon/NAME" (msiinfo writes it as
            # Icon/Icon.NAME).
            icons = _extracted(["msiinfo", "export", os.path.abspath(path), "Icon"], tables)
            contents.update({"Icon/" + os.path.basename(inner).removeprefix("Icon."): data
                             for inner, data in icons.items()})
            return contents
    return {}


def program(contents):
    """(path inside, bytes) of the program in a release file's contents, or
    None; more than one is a fault."""
    found = [(path, data) for path, data in contents.items()
             if os.path.basename(path) in PROGRAMS]
    if len(found) > 1:
        raise ValueError(f"more than one program: {sorted(path for path, _ in found)}")
    return found[0] if found else None
