"""Who made each file of others that a program is linked from, and under
what licence: the build machine's Debian packages (dpkg), and the libraries
that zig builds from the sources it carries. A file that is neither, or a
package of no known licence, stops the bill of materials: a new library
must be looked at before it ships."""

import glob
import os
import re
import subprocess
from urllib.parse import quote

GCC_RUNTIME = [{"expression": "GPL-3.0-or-later WITH GCC-exception-3.1"}]
# Debian's packages, by name: (project, licences, whether the licence asks
# for its notice in a binary's documentation).
DEBIAN = [
    (r"libc6(-dev)?(-[a-z0-9]+-cross)?", "glibc", [{"license": {"id": "LGPL-2.1-or-later"}}], False),
    (r"libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?", "GCC", GCC_RUNTIME, False),
    (r"libstdc\+\+-[0-9]+-dev(-[a-z0-9]+-cross)?", "GCC", GCC_RUNTIME, False),
    (r"gcc-mingw-w64-[a-z0-9_-]+", "GCC", GCC_RUNTIME, False),
    (r"mingw-w64-[a-z0-9_]+-dev", "mingw-w64",
     [{"license": {"id": "ZPL-2.1"}},
      {"license": {"id": "dtoa"}}],
     True),
]
MIT = [{"license": {"id": "MIT"}}]
LLVM = [{"expression": "Apache-2.0 WITH LLVM-exception"}]


class UnknownComponent(Exception):
    pass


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


def _debian_package(package):
    """A Debian package's version and purl, as the build machine has it."""
    version, arch = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Version} ${Architecture}", package],
        check=True, capture_output=True, text=True).stdout.split()
    purl = f"pkg:deb/debian/{quote(package, safe='')}@{quote(version, safe='')}?arch={arch}&distro={_debian_release()}"
    return version, purl


class Finder:
    """Names the component of each input file of one build."""

    def __init__(self, build, zig, zig_cache, zig_target):
        self.build = build
        self.zig = zig
        self.zig_home = os.path.dirname(zig) if zig else None
        self.zig_cache = os.path.realpath(zig_cache) if zig_cache else None
        self.zig_target = zig_target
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

    def _zig_component(self, file):
        zig_version, llvm_version = self.zig_versions()
        name = os.path.basename(file)
        musl = "-musl" in self.zig_target
        if name in ("libzigc.a", "libcompiler_rt.a", "libubsan_rt.a"):
            part = {"libzigc.a": "its C library functions", "libcompiler_rt.a": "compiler_rt",
                    "libubsan_rt.a": "its UBSan runtime"}[name]
            return {"name": "zig", "version": zig_version, "licenses": MIT,
                    "purl": f"pkg:github/ziglang/zig@{zig_version}",
                    "description": f"zig's own runtime: {part}", "notice": True}
        if name in ("libunwind.a", "libc++abi.a", "libc++.a"):
            project = {"libunwind.a": "libunwind", "libc++abi.a": "libc++abi",
                       "libc++.a": "libc++"}[name]
            return {"name": project, "version": llvm_version, "licenses": LLVM,
                    "purl": f"pkg:github/llvm/llvm-project@llvmorg-{llvm_version}",
                    "description": f"LLVM's {project}, as zig {zig_version} carries it",
                    "notice": False}
        if musl and (name == "libc.a" or re.fullmatch(r"[rS]?crt[1in]\.o", name)):
            version = self.musl_version()
            return {"name": "musl", "version": version, "licenses": MIT,
                    "purl": f"pkg:generic/musl@{version}",
                    "cpe": f"cpe:2.3:a:musl-libc:musl:{version}:*:*:*:*:*:*:*",
                    "description": f"the C library, as zig {zig_version} carries it",
                    "notice": True}
        if not musl and (name == "libc_nonshared.a" or re.fullmatch(r"[S]?crt[1in]\.o", name)):
            version = re.search(r"\.([0-9]+\.[0-9]+)$", self.zig_target).group(1)
            return {"name": "glibc", "version": version,
                    "licenses": [{"license": {"id": "LGPL-2.1-or-later"}}],
                    "purl": f"pkg:generic/glibc@{version}",
                    "cpe": f"cpe:2.3:a:gnu:glibc:{version}:*:*:*:*:*:*:*",
                    "description": f"glibc's start-up code for glibc {version}, "
                                   f"as zig {zig_version} carries it",
                    "notice": False}
        return None

    def component(self, file):
        """The component that FILE (a path from the build folder) belongs to:
        a dict of name, version, licenses, purl and cpe where known,
        description, and notice (its licence asks for its notice)."""
        path = os.path.realpath(os.path.join(self.build, file))
        if path in self.known:
            return self.known[path]
        found = None
        if self.zig_cache and path.startswith(self.zig_cache + os.sep):
            found = self._zig_component(path)
        else:
            package = _dpkg_owner(path)
            if package:
                for pattern, project, licenses, notice in DEBIAN:
                    if re.fullmatch(pattern, package):
                        version, purl = _debian_package(package)
                        found = {"name": package, "version": version, "licenses": licenses,
                                 "purl": purl,
                                 "description": f"{project}, as the build machine's "
                                                f"Debian package {package} has it",
                                 "notice": notice}
                        break
                else:
                    raise UnknownComponent(f"{file}: Debian's package {package}, of no known "
                                           "licence (packaging/sbom/components.py)")
        if found is None:
            raise UnknownComponent(f"{file}: no Debian package or zig library is known to hold it")
        self.known[path] = found
        return found

    def compiler(self):
        """The compiler that built the program: name, version, and a purl."""
        if self.zig:
            zig_version, llvm_version = self.zig_versions()
            return {"type": "application", "name": "zig", "version": zig_version,
                    "description": f"zig's C and C++ compilers (clang {llvm_version}) and its linker",
                    "purl": f"pkg:github/ziglang/zig@{zig_version}"}
        compiler = None
        for found in glob.glob(os.path.join(self.build, "CMakeFiles/*/CMakeCXXCompiler.cmake")):
            with open(found, encoding="utf-8") as settings:
                compiler = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)$', settings.read(),
                                     re.M).group(1)
        package = _dpkg_owner(os.path.realpath(compiler))
        version, purl = _debian_package(package)
        return {"type": "application", "name": package, "version": version,
                "description": f"the C++ compiler {os.path.basename(compiler)}, "
                               "as the build machine's Debian has it",
                "purl": purl}
