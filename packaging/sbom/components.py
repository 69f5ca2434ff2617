"""Who made each file of others that a program is linked from, who supplied
it, and under what licence: the build machine's Debian packages (dpkg), and
the libraries that zig builds from the sources it carries. A file that is
neither, or a package of no known licence, stops the bill of materials: a
new library must be looked at before it ships.

Each licence is held to its source's own statement: where Debian's
copyright file is machine-readable (mingw-w64's), the licence is the one it
gives for the file's sources, under its own name where SPDX has that name
and as LicenseRef- with its text where not; elsewhere the SPDX id written
here must be what the licence file the source carries says, in the part of
it that covers the component where it speaks of more (PART): the ids whose
words (EVIDENCE) stand there, all of them and no other, so that a wrong id
fails the bill, not only a misspelt one, and so does an exception left out."""

import fnmatch
import functools
import glob
import json
import os
import re
import subprocess
from urllib.parse import quote

DEBIAN_SUPPLIER = {"name": "Debian", "url": ["https://www.debian.org/"]}
ZIG_SUPPLIER = {"name": "Zig Software Foundation", "url": ["https://ziglang.org/"]}
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
LLVM = "Apache-2.0 WITH LLVM-exception"

# Words each SPDX licence or exception has in its text, or by which a
# licence file grants it, by which a source's licence file bears an id out.
EVIDENCE = {
    "MIT": r"Permission is hereby granted, free of charge, to any person obtaining",
    "LGPL-2.1-or-later": r"GNU Lesser General Public\s+License as published by the Free Software"
                         r"\s+Foundation; either\s+version 2\.1 of the License, or \(at your"
                         r"\s+option\) any later version",
    "GPL-3.0-or-later": r"GNU General Public License(; either version 3, or \(at your option\) any"
                        r"\s+later version| \(v3 or later\))",
    "GCC-exception-3.1": r"GCC RUNTIME LIBRARY EXCEPTION\s+Version 3\.1|version 3\.1 of the GCC\s+"
                         r"Runtime Library Exception",
    "Apache-2.0": r"Apache License\s+Version 2\.0, January 2004",
    "LLVM-exception": r"LLVM Exceptions to the Apache 2\.0 License",
    "ZPL-2.1": r"Redistributions in binary form must reproduce the accompanying\s+copyright notice",
}
# The part of a licence file that covers a component, where the file
# speaks of more than the component: where it begins and where it ends
# (regular expressions), and, for a part that lists what it covers, how the
# list names the component's library.
GCC_PART = (r"The following runtime libraries are licensed under the terms of the",
            r"\n\n(?! - )")
GLIBC_PART = (r"\* Most of the GNU C library is under the following copyright:", r"\n\* ")
LLVM_PART = (r"The LLVM Project is under the Apache License", r"\nSoftware from third parties")
MUSL_PART = (r"musl as a whole is licensed under", r"\nAuthors/contributors include")
# Debian's packages, by name: (project, licence as an SPDX expression, or
# None where the package's copyright file is machine-readable and gives it
# file by file; whether the licence asks for its notice in a binary's
# documentation; the part of the copyright file that gives the licence).
DEBIAN = [
    (r"libc6(-dev)?(-[a-z0-9]+-cross)?", "glibc", "LGPL-2.1-or-later", False, GLIBC_PART),
    (r"libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?", "GCC", GCC_RUNTIME, False, GCC_PART),
    (r"libstdc\+\+-[0-9]+-dev(-[a-z0-9]+-cross)?", "GCC", GCC_RUNTIME, False, GCC_PART),
    (r"gcc-mingw-w64-[a-z0-9_-]+", "GCC", GCC_RUNTIME, False, GCC_PART),
    (r"mingw-w64-[a-z0-9_]+-dev", "mingw-w64", None, True, None),
]


def gcc_library(file):
    """The runtime library of GCC, as GCC's copyright file lists it, that an
    archive or start file of GCC's belongs to."""
    name = os.path.basename(file)
    if name.startswith("libstdc++") or name.startswith("libsupc++"):
        return "libstdc++-v3"
    if name.startswith("libssp"):
        return "libssp"
    return "libgcc"


class UnknownComponent(Exception):
    pass


def licence_ids(expression):
    """The licence and exception ids of an SPDX expression."""
    return [word for word in re.findall(r"[A-Za-z0-9.+-]+", expression)
            if word not in ("AND", "OR", "WITH")]


def licence_part(text, part):
    """The part of a licence file's TEXT that PART (begins, ends, listed)
    names, or None where it has no such part; the whole text for no PART."""
    if not part:
        return text
    begins, ends, listed = (tuple(part) + (None,))[:3]
    start = re.search(begins, text)
    if not start:
        return None
    end = re.compile(ends).search(text, start.end())
    found = text[start.start():end.start() if end else len(text)]
    if listed and not re.search(r"\n - " + re.escape(listed) + r"[ \n]", found):
        return None
    return found


def borne_out(expression, files, part=None, text=None):
    """Faults: where the part of FILES that covers the component (PART: all
    of each where None), or the licence's TEXT where given, does not say
    EXPRESSION's ids, all and no other (a LicenseRef- carries its own text)."""
    faults = []
    ids = {licence for licence in licence_ids(expression) if not licence.startswith("LicenseRef-")}
    unknown = sorted(ids - set(EVIDENCE))
    if unknown:
        return [f"{', '.join(unknown)}: no words known by which its source would bear it out "
                "(packaging/sbom/components.py, EVIDENCE)"]
    for path in files:
        said_text = text
        if said_text is None:
            with open(path, encoding="utf-8", errors="replace") as file:
                said_text = licence_part(file.read(), part)
        if said_text is None:
            faults.append(f"{path}: no part of it covers the component ({part})")
            continue
        said = {licence for licence, words in EVIDENCE.items() if re.search(words, said_text)}
        if said != ids:
            where = ("its paragraph's licence" if text is not None
                     else "the part that covers the component" if part else "it")
            faults.append(f"{expression or 'no SPDX licence'}: not what {path} says ({where} says "
                          f"{' '.join(sorted(said)) or 'none of the licences known'})")
    return faults


def spdx_ids():
    """The SPDX licence ids, from the list of Debian's reuse tool."""
    listing = subprocess.run(["dpkg-query", "-L", "reuse"], check=True, capture_output=True,
                             text=True).stdout.split()
    path = next(name for name in listing if name.endswith("/resources/licenses.json"))
    with open(path, encoding="utf-8") as ids:
        return {licence["licenseId"] for licence in json.load(ids)["licenses"]}


@functools.lru_cache(maxsize=None)
def _dpkg_owner(path):
    candidates = [path, os.path.realpath(path)]
    for candidate in list(candidates):
        for old, new in (("/usr/lib/", "/lib/"), ("/lib/", "/usr/lib/")):
            if candidate.startswith(old):
                candidates.append(new + candidate[len(old):])
    for candidate in candidates:
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":")[0].split(",")[0].strip()
    return None


def _debian_release():
    with open("/etc/os-release", encoding="utf-8") as release:
        values = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
    return f"{values.get('ID', 'debian')}-{values.get('VERSION_ID', '').strip(chr(34))}"


@functools.lru_cache(maxsize=None)
def debian_package(package):
    """A Debian package's version and purl, as the build machine has it."""
    version, arch = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Version} ${Architecture}", package],
        check=True, capture_output=True, text=True).stdout.split()
    purl = f"pkg:deb/debian/{purl_name(package)}@{purl_version(version)}?arch={arch}&distro={_debian_release()}"
    return version, purl


# A purl's name and version, percent-encoded as packageurl-js writes them
# (the implementation CycloneDX's JavaScript library uses, and the one that
# packaging/sbom/validator checks every purl against): a '+' encoded in a
# name (g%2B%2B-12), kept in a version (-14+deb12u1, +dev.4), a
# ':' (a Debian epoch) kept. packageurl-python encodes the version's '+' as
# well; each reads the other's form.
def purl_name(text):
    return quote(text, safe="")


def purl_version(text):
    return quote(text, safe=":+")


def copyright_file(package):
    path = os.path.realpath(f"/usr/share/doc/{package}/copyright")
    if not os.path.isfile(path):
        raise UnknownComponent(f"Debian's package {package} has no copyright file")
    return path


@functools.lru_cache(maxsize=None)
def paragraphs(path):
    """The paragraphs of a machine-readable copyright file, as dicts of
    field: value (a value's lines joined, its first line on the first)."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    found = []
    for block in re.split(r"\n\s*\n", text):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found


def field_body(value):
    """A field's text after its first line, as the text reads: a line of
    a single dot is an empty line."""
    lines = [line.strip() for line in value.split("\n")[1:]]
    return "\n".join("" if line == "." else line for line in lines)


@functools.lru_cache(maxsize=None)
def compile_units(path):
    """The source files of an object file, an archive's members or a program,
    as their DWARF compile units name them: {member (None for an object or a
    program): [paths]}. An archive may hold two members of one name."""
    done = subprocess.run(["objdump", "--dwarf=info", "--dwarf-depth=1", path],
                          capture_output=True, text=True)
    units, member = {}, None
    for line in done.stdout.splitlines():
        heading = re.match(r"^(\S+):\s+file format ", line)
        if heading:
            member = os.path.basename(heading.group(1)) if path.endswith(".a") else None
            continue
        name = re.search(r"DW_AT_name\s*:.*?(\S+\.(?:c|S|s|cpp))$", line)
        if name:
            units.setdefault(member, []).append(os.path.normpath(name.group(1)))
    return units


def mingw_source(file, member, program_sources):
    """The source path, from mingw-w64's top, of the object FILE (MEMBER) that
    the program holds: the compile unit of that object which the program's
    own debugging information names too (two members of one name come from
    two sources; the program's units tell which was linked). An import
    library's member, made from a .def file, has none: its .def file's."""
    units = compile_units(os.path.realpath(file)).get(member, [])
    linked = sorted({unit for unit in units if unit in program_sources})
    if len(linked) == 1:
        return linked[0]
    name = os.path.basename(file)
    if not units and re.fullmatch(r"lib([a-z0-9_]+)\.a", name):
        return f"mingw-w64-crt/lib32/{name[3:-2]}.def"
    raise UnknownComponent(f"{file}({member}): of the sources {units}, the program names "
                           f"{linked or 'none'}")


def mingw_paragraph(found, source):
    """The paragraph of a machine-readable copyright file that covers SOURCE:
    the last whose Files: patterns match it, as the format says."""
    matching = [fields for fields in found if "Files" in fields and any(
        fnmatch.fnmatchcase(source, pattern) for pattern in fields["Files"].split())]
    if not matching:
        raise UnknownComponent(f"no paragraph of mingw-w64's copyright file covers {source}")
    return matching[-1]


def licence_text(found, paragraph):
    """The name and text of the licence of a Files paragraph of a
    machine-readable copyright file (FOUND, its paragraphs): its own, or that
    of the stand-alone License paragraph of that name."""
    name = paragraph["License"].split("\n")[0].strip()
    text = field_body(paragraph["License"]) or next(
        (field_body(fields["License"]) for fields in found
         if "Files" not in fields and fields.get("License", "").split("\n")[0].strip() == name),
        "")
    if not text:
        raise UnknownComponent(f"the copyright file has no text of the licence {name}")
    return name, text


def mingw_licence(found, paragraph, known_ids):
    """The licence of mingw-w64's sources under PARAGRAPH of its copyright
    file: the SPDX id if SPDX has Debian's name for it, else a LicenseRef-
    with its text; and the notice it asks to travel: the copyright lines and
    the licence text."""
    name, text = licence_text(found, paragraph)
    holders = [line.strip() for line in paragraph["Copyright"].split("\n")]
    if name in known_ids:
        licence = {"license": {"id": name}}
    else:
        licence = {"license": {"name": f"LicenseRef-{name}",
                               "text": {"contentType": "text/plain", "content": text}}}
    return licence, [text] + [holder for holder in holders if holder != "public-domain"], name


class Finder:
    """Names the component of each input file of one build."""

    def __init__(self, build, zig, zig_cache, zig_target, known_ids):
        self.build = build
        self.zig = zig
        self.zig_home = os.path.dirname(zig) if zig else None
        self.zig_cache = os.path.realpath(zig_cache) if zig_cache else None
        self.zig_target = zig_target
        self.known_ids = known_ids
        self.known = {}
        self._zig_versions = None

    def zig_versions(self):
        if self._zig_versions:
            return self._zig_versions
        zig_version = subprocess.run([self.zig, "version"], check=True, capture_output=True,
                                     text=True).stdout.strip()
        clang = subprocess.run([self.zig, "cc", "--version"], check=True, capture_output=True,
                               text=True).stdout
        llvm_version = re.search(r"clang version ([0-9.]+)", clang).group(1)
        self._zig_versions = (zig_version, llvm_version)
        return self._zig_versions

    def musl_version(self):
        with open(os.path.join(self.zig_home, "lib/libc/musl/src/internal/version.h"),
                  encoding="utf-8") as header:
            return re.search(r'#define VERSION "([^"]+)"', header.read()).group(1)

    def _zig_file(self, *parts):
        return os.path.join(self.zig_home, *parts)

    def _zig_component(self, file, member):
        zig_version, llvm_version = self.zig_versions()
        name = os.path.basename(file)
        musl = "-musl" in self.zig_target
        zig_purl = f"pkg:github/ziglang/zig@{zig_version}"
        if name in ("libzigc.a", "libcompiler_rt.a", "libubsan_rt.a"):
            part = {"libzigc.a": "its C library functions", "libcompiler_rt.a": "compiler_rt",
                    "libubsan_rt.a": "its UBSan runtime"}[name]
            licence = self._zig_file("LICENSE")
            return {"name": "zig", "version": zig_version, "expression": "MIT",
                    "purl": zig_purl, "supplier": ZIG_SUPPLIER,
                    "description": f"zig's own runtime: {part}",
                    "sources": [licence], "notices": [open(licence, encoding="utf-8").read()]}
        if name in ("libunwind.a", "libc++abi.a", "libc++.a"):
            project = {"libunwind.a": "libunwind", "libc++abi.a": "libc++abi",
                       "libc++.a": "libc++"}[name]
            folder = {"libunwind.a": "libunwind", "libc++abi.a": "libcxxabi",
                      "libc++.a": "libcxx"}[name]
            return {"name": project, "version": llvm_version, "expression": LLVM,
                    "purl": f"pkg:github/llvm/llvm-project@llvmorg-{llvm_version}",
                    "supplier": ZIG_SUPPLIER,
                    "description": f"LLVM's {project}, as zig {zig_version} carries it",
                    "sources": [self._zig_file("lib", folder, "LICENSE.TXT")], "licence_part": LLVM_PART,
                    "notices": []}
        if musl and (name == "libc.a" or re.fullmatch(r"[rS]?crt[1in]\.o", name)):
            version = self.musl_version()
            licence = self._zig_file("lib/libc/musl/COPYRIGHT")
            return {"name": "musl", "version": version, "expression": "MIT",
                    "licence_part": MUSL_PART, "purl": f"pkg:generic/musl@{version}",
                    "cpe": f"cpe:2.3:a:musl-libc:musl:{version}:*:*:*:*:*:*:*",
                    "supplier": ZIG_SUPPLIER,
                    "description": f"the C library, as zig {zig_version} carries it",
                    "sources": [licence], "notices": [open(licence, encoding="utf-8").read()]}
        if not musl and (name == "libc_nonshared.a" or re.fullmatch(r"[S]?crt[1in]\.o", name)):
            # zig's own copy of glibc's start-up files and of libc_nonshared.a
            # (the stat wrappers of glibc before 2.33), built for the
            # program; the C library itself is the system's libc.so.6. The
            # sources of each object the program holds; build_parts joins
            # those of one component.
            glibc = self._zig_file("lib/libc/glibc")
            if member:
                sources = glob.glob(os.path.join(glibc, "**", member[:-2] + ".c"), recursive=True)
            else:
                sources = glob.glob(os.path.join(glibc, "sysdeps/arm/start-*.S"))
            if len(sources) != 1:
                raise UnknownComponent(f"{file}({member}): of glibc's sources in zig's tree, "
                                       f"{sources or 'none'} made it")
            return {"name": "glibc-start-files", "version": zig_version,
                    "expression": "LGPL-2.1-or-later",
                    "purl": f"{zig_purl}#lib/libc/glibc", "supplier": ZIG_SUPPLIER,
                    "describe": "glibc's start-up code and libc_nonshared.a ({sources}), as zig "
                                f"{zig_version} carries them and builds them for the program, "
                                "under glibc's exception for the files linked into every "
                                "program; the C library itself is the system's libc.so.6",
                    "sources": sources, "notices": []}
        return None

    def _debian_component(self, file, member, package):
        for pattern, project, expression, notice, part in DEBIAN:
            if not re.fullmatch(pattern, package):
                continue
            version, purl = debian_package(package)
            copyright_path = copyright_file(package)
            found = {"name": package, "version": version, "purl": purl,
                     "supplier": DEBIAN_SUPPLIER, "sources": [copyright_path],
                     "description": f"{project}, as the build machine's Debian package "
                                    f"{package} has it"}
            if expression:
                if part is GCC_PART:
                    part = part + (gcc_library(file),)
                found.update(expression=expression, notices=[], licence_part=part)
                return found
            found_paragraphs = paragraphs(copyright_path)
            program = os.path.join(self.build, "sort3.exe")
            sources = set(compile_units(program).get(None, []))
            source = mingw_source(os.path.join(self.build, file), member, sources)
            paragraph = mingw_paragraph(found_paragraphs, source)
            licence, notices, name = mingw_licence(found_paragraphs, paragraph, self.known_ids)
            files = " ".join(paragraph["Files"].split())
            found.update(licence=licence, notices=notices if notice else [], part=name,
                         licence_text=notices[0], covers=[source],
                         description=f"{project}'s sources of the paragraph of Debian's "
                                     f"copyright file for {files} (licence {name}), as the "
                                     f"build machine's Debian package {package} has them")
            return found
        raise UnknownComponent(f"{file}: Debian's package {package}, of no known "
                               "licence (packaging/sbom/components.py)")

    def component(self, file, member=None):
        """The component that FILE (a path from the build folder), or its
        archive member MEMBER, belongs to: a dict of name, version, expression
        (an SPDX expression) or licence (a CycloneDX licence with its text),
        supplier, purl and cpe where known, description, sources (the files
        that bear its licence out) and notices (the texts its licence asks to
        travel with the program)."""
        path = os.path.realpath(os.path.join(self.build, file))
        key = (path, member)
        if key in self.known:
            return self.known[key]
        found = None
        if self.zig_cache and path.startswith(self.zig_cache + os.sep):
            found = self._zig_component(path, member)
        else:
            package = _dpkg_owner(path)
            if package:
                found = self._debian_component(file, member, package)
        if found is None:
            raise UnknownComponent(f"{file}: no Debian package or zig library is known to hold it")
        self.known[key] = found
        return found

    def compiler(self):
        """The compiler that built the program: name, version, and a purl."""
        if self.zig:
            zig_version, llvm_version = self.zig_versions()
            return {"type": "application", "name": "zig", "version": zig_version,
                    "supplier": ZIG_SUPPLIER,
                    "description": f"zig's C and C++ compilers (clang {llvm_version}) and its linker",
                    "purl": f"pkg:github/ziglang/zig@{zig_version}"}
        compiler = None
        for found in glob.glob(os.path.join(self.build, "CMakeFiles/*/CMakeCXXCompiler.cmake")):
            with open(found, encoding="utf-8") as settings:
                compiler = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)$', settings.read(),
                                     re.M).group(1)
        package = _dpkg_owner(os.path.realpath(compiler))
        return debian_tool(package, f"the C++ compiler {os.path.basename(compiler)}, "
                                    "as the build machine's Debian has it")


def debian_tool(package, description):
    """A tool of the build machine's Debian, as a CycloneDX component."""
    version, purl = debian_package(package)
    return {"type": "application", "name": package, "version": version,
            "supplier": DEBIAN_SUPPLIER, "description": description, "purl": purl}
