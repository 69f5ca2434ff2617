"""Reads the commands that an MSVC build through the stand-in ran (its verbose
log) and fails on any option in a compile, link or resource command that
cl.exe, link.exe or rc.exe does not have, as Microsoft documents them, and
on a runtime other than the static one; and fails a compile or link
command that lacks one of the options the MSVC branch of the build is
documented to use (cmake/msvc.cmake). What the stand-in toolchain adds to
every command (its include folders, its libraries) is set aside first: it is
not the project's, and cl.exe would get it from Visual Studio instead.

    msvc-commands.py CMakeCache.txt BUILD-LOG CONFIG
"""
import os
import re
import shlex
import sys

CL = [r"nologo", r"TP", r"c", r"EHsc", r"O[12dx]", r"Ob[0-3]", r"Z[i7]", r"RTC1", r"MTd?",
      r"W[0-4]", r"WX", r"utf-8", r"permissive-", r"GS", r"guard:cf", r"Brepro",
      r"std:c\+\+(14|17|20|latest)", r"D.+", r"I.+", r"Fo.+", r"Fd.+"]
LINK = [r"nologo", r"out:.+", r"implib:.+", r"pdb:.+", r"version:[0-9.]+", r"machine:X86",
        r"INCREMENTAL(:NO)?", r"debug", r"subsystem:console", r"guard:cf", r"DYNAMICBASE",
        r"NXCOMPAT", r"Brepro", r"MANIFEST:NO", r"CETCOMPAT"]
# What every compile and every link of the project must have.
CL_REQUIRED = ["/W4", "/utf-8", "/permissive-", "/GS", "/guard:cf", "/Brepro"]
LINK_REQUIRED = ["/guard:cf", "/DYNAMICBASE", "/NXCOMPAT", "/Brepro", "/MANIFEST:NO"]
RC = [r"nologo", r"D\S+", r"c[0-9]+", r"l[0-9a-fA-Fx]+"]
RC_WITH_VALUE = {"/I", "/fo"}


def cache(path):
    values = {}
    for line in open(path, encoding="utf-8"):
        match = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
        if match:
            values[match.group(1)] = match.group(2)
    return values


def set_aside(tokens, *added):
    """The tokens without the runs of tokens that the stand-in adds."""
    tokens = list(tokens)
    for run in added:
        run = shlex.split(run)
        for start in range(len(tokens) - len(run) + 1):
            if tokens[start:start + len(run)] == run:
                del tokens[start:start + len(run)]
                break
    return tokens


def is_operand(token):
    """A file named on the command line: an object, a library, a source."""
    if token.startswith("@") or re.fullmatch(r"[\w.-][\w./-]*\.(lib|obj|res|pp)", token):
        return True
    top = token.split("/")[1] if token.startswith("/") and "/" in token[1:] else ""
    return bool(top) and os.path.isdir("/" + top) and ":" not in token.split("/")[1]


def foreign(tokens, allowed, with_value=()):
    """The options among tokens that match none of the allowed patterns."""
    wrong = []
    tokens = iter(tokens)
    for token in tokens:
        if is_operand(token):
            continue
        option = "/" + token[1:] if token.startswith("-") else token
        if option in with_value:
            next(tokens, None)
        elif not option.startswith("/") or not any(re.fullmatch("/" + p, option) for p in allowed):
            wrong.append(token)
    return wrong


def lacking(tokens, required):
    """The required options that none of the tokens is, in either spelling."""
    given = {"/" + t[1:] if t.startswith("-") else t for t in tokens}
    return [option for option in required if option not in given]


def main():
    values = cache(sys.argv[1])
    config = sys.argv[3]
    compiler = values["SORT3_STAND_IN_COMPILER"]
    problems = []
    compiles = links = rcs = 0
    for line in open(sys.argv[2], encoding="utf-8", errors="replace"):
        line = line.strip()
        if line.startswith(compiler + " ") and " -c " in line:
            compiles += 1
            # "--" before the source is CMake's own, written for clang-cl only.
            tokens = [t for t in set_aside(shlex.split(line)[1:], *values[
                "SORT3_STAND_IN_COMPILE_FLAGS"].split(";")) if t != "--"]
            runtime = [t for t in tokens if re.fullmatch(r"[-/]M[DT]d?", t)]
            wanted = "-MTd" if config == "Debug" else "-MT"
            if [t.replace("/", "-") for t in runtime] != [wanted]:
                problems.append(f"runtime {runtime}, not {wanted}: {line[:120]}")
            for token in foreign(tokens, CL):
                problems.append(f"not an option of cl.exe: {token}")
            for option in lacking(tokens, CL_REQUIRED):
                problems.append(f"a compile without {option}: {line[:120]}")
        elif "cmake_llvm_rc" in line and " ++ " in line:
            rcs += 1
            tokens = set_aside(shlex.split(line.split(" ++ ", 1)[1])[1:],
                               values["SORT3_STAND_IN_RC_FLAGS"])
            for token in foreign(tokens, RC, RC_WITH_VALUE):
                problems.append(f"not an option of rc.exe: {token}")
        elif line.startswith(values["CMAKE_COMMAND"] + " -E vs_link_exe") and " -- " in line:
            links += 1
            tokens = set_aside(shlex.split(line.split(" -- ", 1)[1])[1:],
                               values["SORT3_STAND_IN_LINK_FLAGS"])
            for option in lacking(tokens, LINK_REQUIRED):
                problems.append(f"a link without {option}")
            for token in foreign(tokens, LINK):
                problems.append(f"not an option of link.exe: {token}")
    if not (compiles and links and rcs):
        problems.append(f"commands found: {compiles} compiles, {links} links, {rcs} resources")
    for problem in dict.fromkeys(problems):
        print(f"{config}: {problem}", file=sys.stderr)
    print(f"{config}: read {compiles} compile, {rcs} resource and {links} link commands")
    return 1 if problems else 0


sys.exit(main())
