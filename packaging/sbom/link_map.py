"""What a build's program is made of, from its linker's own map.

The program of a CMake build folder is linked once more by the build's own
link line (CMakeFiles/sort3.dir/link.txt), this time with a link map: GNU
ld's (-Wl,-Map) or, for zig, whose driver takes no -Map, LLD's, by the
ld.lld line that zig runs (zig -v). The new program must be the build's,
byte for byte, or the map would describe another one. Every input file that
gives the program at least one byte is in the map, and so are those that
give only debugging information, which the packaged program, stripped, no
longer has: an input counts when it gives bytes to a section that the
stripped program still holds (code, data, read-only data).
"""

import os
import re
import shlex
import subprocess
import tempfile


class LinkMapError(Exception):
    pass


def cache_entry(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(rf"{re.escape(name)}(?::[A-Z]+)?=(.*)$", line.rstrip("\n"))
            if match:
                return match.group(1)
    return ""


def program_name(build):
    return "sort3.exe" if os.path.exists(os.path.join(build, "sort3.exe")) else "sort3"


def _with_output(args, output):
    args = list(args)
    if "-o" not in args:
        raise LinkMapError(f"the link line names no output: {shlex.join(args)}")
    args[args.index("-o") + 1] = output
    return args


def _run(args, cwd, env=None):
    done = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise LinkMapError(f"{shlex.join(args)} failed in {cwd}:\n{done.stderr[-2000:]}")
    return done


def write_map(build, map_path):
    """Links the build's program again with a map at MAP_PATH; returns the
    linker's kind ("gnu" or "lld")."""
    link = os.path.join(build, "CMakeFiles", "sort3.dir", "link.txt")
    with open(link, encoding="utf-8") as lines:
        args = shlex.split([line for line in lines if line.strip()][-1])
    program = os.path.join(build, program_name(build))
    with tempfile.TemporaryDirectory(prefix="sort3-link.") as temp:
        again = os.path.join(temp, program_name(build))
        if cache_entry(build, "SORT3_ZIG"):
            # zig's driver prints the linker's line; LLD is run with it as
            # zig runs it, the map added.
            done = _run(_with_output(args, again) + ["-v"], build)
            lld = [line for line in done.stderr.splitlines() if line.startswith("ld.lld ")]
            if len(lld) != 1:
                raise LinkMapError(f"{build}: zig -v printed {len(lld)} ld.lld lines, not one")
            zig = cache_entry(build, "SORT3_ZIG")
            relinked = os.path.join(temp, "relinked")
            _run([zig] + _with_output(lld[0].split(" "), relinked) + [f"-Map={map_path}"], build)
            kind = "lld"
        else:
            _run(_with_output(args, again) + [f"-Wl,-Map={map_path}"], build)
            relinked = again
            kind = "gnu"
        with open(relinked, "rb") as new, open(program, "rb") as built:
            if new.read() != built.read():
                raise LinkMapError(f"{build}: linked again for its map, the program is not the build's")
    return kind


_GNU_INPUT = re.compile(r"^ (?!\*fill\*)(?:\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
_LLD_INPUT = re.compile(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+\d+ {9}(\S.*):\([^)]*\)$")
# The lines that begin an output section: GNU ld's at the start of the line,
# LLD's in the "Out" column.
_GNU_OUTPUT = re.compile(r"^([^\s*][^\s]*)")
_LLD_OUTPUT = re.compile(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+\d+ (\S+)$")


def sections(program_path):
    """The names of the sections that the program at PROGRAM_PATH loads into
    memory (objdump's ALLOC): its code and data, not its notes for tools."""
    done = subprocess.run(["objdump", "-h", "-w", program_path], capture_output=True, text=True,
                          check=True)
    return set(re.findall(r"^\s*\d+\s+(\S+)\s+[0-9a-f]{8}.*\bALLOC\b", done.stdout, re.M))


def inputs(build, map_path, kind, kept):
    """The input files that give the program bytes in the sections named in
    KEPT (those of the program as packaged): {(file, member or None)}, a
    member for an archive's object; the files as the map names them, from
    the build folder."""
    found = set()
    with open(map_path, encoding="utf-8", errors="replace") as text:
        lines = text.read().splitlines()
    if kind == "gnu":
        start = lines.index("Linker script and memory map")
        lines = lines[start + 1:]
    pattern, output = (_GNU_INPUT, _GNU_OUTPUT) if kind == "gnu" else (_LLD_INPUT, _LLD_OUTPUT)
    section = None
    for line in lines:
        begins = output.match(line)
        if begins:
            section = begins.group(1)
            continue
        match = pattern.match(line)
        if not match or int(match.group(1), 16) == 0 or section not in kept:
            continue
        name = match.group(2).strip()
        if name.startswith("<") or name.startswith("load address"):
            continue  # made by the linker itself
        archive = re.match(r"^(.*\.a)\((.*)\)$", name)
        file, member = (archive.group(1), os.path.basename(archive.group(2))) if archive else (name, None)
        # What is no file (GNU ld's "LONG 0x0", "dll stuff") is the linker's.
        if os.path.isfile(os.path.join(build, file)):
            found.add((file, member))
    return found
