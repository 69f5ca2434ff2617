"""The link map's reading, on a program of two objects linked by GNU ld: one
with code, and one that gives the program only debugging information (a
type, compiled with -g), which strip removes. Only the first is an input
of the program as packaged; read with every section counted, as if the
debugging sections were kept, the second would be one too, which shows the
case can fail.

    python3 packaging/sbom/link_map_selftest.py SCRATCH-FOLDER
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import link_map  # noqa: E402


def main(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "code.c"), "w", encoding="utf-8") as code:
        code.write("int main(void) { return 0; }\n")
    with open(os.path.join(folder, "debug_only.c"), "w", encoding="utf-8") as debug:
        debug.write("struct only_a_type { int a; };\n")
    for name in ("code", "debug_only"):
        subprocess.run(["cc", "-g", "-fno-eliminate-unused-debug-types", "-c", f"{name}.c", "-o", f"{name}.o"], cwd=folder,
                       check=True)
    subprocess.run(["cc", "code.o", "debug_only.o", "-o", "program", "-Wl,-Map=program.map"],
                   cwd=folder, check=True)
    shutil.copy(os.path.join(folder, "program"), os.path.join(folder, "stripped"))
    subprocess.run(["strip", "stripped"], cwd=folder, check=True)
    kept = link_map.sections(os.path.join(folder, "stripped"))
    map_path = os.path.join(folder, "program.map")
    found = {file for file, _ in link_map.inputs(folder, map_path, "gnu", kept)}
    every = {file for file, _ in link_map.inputs(
        folder, map_path, "gnu", {line.split()[0] for line in open(map_path)
                                  if line[:1] == "." and line.split()})}
    faults = []
    if "code.o" not in found:
        faults.append("code.o, which gives the program its main, is not an input")
    if "debug_only.o" in found:
        faults.append("debug_only.o, which gives only debugging information, is an input")
    if "debug_only.o" not in every:
        faults.append("debug_only.o gives no debugging section to the map: the case shows nothing")
    for fault in faults:
        print(f"link map: {fault}")
    if not faults:
        print("link map: an object of debugging information only is no input of the stripped "
              "program (with every section counted, it would be)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
