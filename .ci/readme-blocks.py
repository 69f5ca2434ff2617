"""The commands of the READMEs and the packaging document, block by block.

Every fenced block in these pages stands under a comment that says where its
commands run:

    <!-- run: clone -->           in a fresh clone, as a normal user
    <!-- run: source-archive -->  beside the release's source archive, as a normal user
    <!-- run: user-release -->    beside the release's files, as a normal user
    <!-- run: root -->            as root, in a throwaway copy of this system
    <!-- run: wine -->            Windows commands, beside the release's files, in
                                  Wine's command interpreter, as a normal user, each
                                  line as typed at a prompt
    <!-- run: wine-batch -->      the same, each line run from a batch file
    <!-- run: no, REASON -->      not run here (another system, a screen shown)

    readme-blocks.py OUT FILE...

checks that every block has such a comment and that README.md and
README.zh-CN.md have the same blocks in the same order, then writes OUT/WHERE.sh
for each place: its blocks in order, each line a command that reads the file
that $README_INPUT names (three numbers, for the program) and ends the script
when it fails; in wine.sh and wine-batch.sh each line is given to
run_windows, which the caller defines, with "prompt" or "batch". It prints one line for each block.
"""
import os
import re
import sys

MARK = re.compile(
    r"^<!-- run: (clone|source-archive|user-release|root|wine|wine-batch|no, [^>]+) -->$")
PLACES = ("clone", "source-archive", "user-release", "root", "wine", "wine-batch")


def blocks(path):
    """(where, text) for each fenced block of the file, in order."""
    found = []
    where = None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        mark = MARK.match(line)
        if mark:
            where = mark.group(1)
        elif line.startswith("```"):
            end = lines.index("```", i + 1)
            if where is None:
                sys.exit(f"{path}:{i + 1}: a block with no <!-- run: ... --> comment above it")
            found.append((where, "\n".join(lines[i + 1:end]) + "\n"))
            where = None
            i = end
        elif line.strip() and where is not None:
            sys.exit(f"{path}:{i + 1}: text between a <!-- run: ... --> comment and its block")
        i += 1
    return found


def main():
    out, files = sys.argv[1], sys.argv[2:]
    read = {path: blocks(path) for path in files}
    english, chinese = (next(p for p in files if p.endswith(name))
                        for name in ("README.md", "README.zh-CN.md"))
    if read[english] != read[chinese]:
        sys.exit(f"{english} and {chinese} differ in their commands")
    scripts = {place: [] for place in PLACES}
    for path in files:
        if path == chinese:
            continue
        for where, text in read[path]:
            first = text.splitlines()[0] if text.strip() else ""
            if where in scripts:
                scripts[where].append(text)
                print(f"{path}: {where}: {first}")
            else:
                print(f"{path}: not run ({where[4:]}): {first}")
    for place, texts in scripts.items():
        with open(os.path.join(out, place + ".sh"), "w", encoding="utf-8") as script:
            script.write("set -x\n")
            for line in "".join(texts).splitlines():
                if not line.strip():
                    continue
                if place in ("wine", "wine-batch"):
                    quoted = line.replace("'", "'\\''")
                    how = "prompt" if place == "wine" else "batch"
                    line = f"run_windows {how} '{quoted}'"
                script.write(f'{line} <"$README_INPUT" || exit 1\n')


main()
