#!/usr/bin/env python3
"""The maintainers' guide read against the tree: every folder that holds the product's code has its
row in the guide's folder table, every folder of the layer table in scripts/check-layers is named
there, and every file path the guide names (with its folder) exists, so that the guide cannot drift
from the code it describes; and every source file or script a comment of the tree names exists.

usage: check_hacking.py SOURCE_ROOT
"""
import io
import re
import subprocess
import sys
import tokenize
from pathlib import Path

ROOT = Path(sys.argv[1])
guide = (ROOT / "HACKING.md").read_text(encoding="utf-8")
problems = []

m = re.search(r"^## Folders\n(.*?)(?=^## )", guide, re.S | re.M)
if not m:
    raise SystemExit("FAIL: HACKING.md has no section '## Folders'")
folders_text = m.group(1)
# The table's rows: the folders of the first cell (`net/` with its parts `host/`...), and what the
# row says of them, where a group's row names its parts (`sys/` in the platform row).
rows = {}
for line in folders_text.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) < 3 or not cells[0].startswith("`"):
        continue
    for folder in re.findall(r"`([a-z0-9_/]+)/`", cells[0]):
        rows[folder] = cells[0] + " " + cells[1]


def listed(folder):
    # a folder with its own row, or a part of a folder named in the parent's row
    if folder in rows:
        return True
    parent, _, part = folder.rpartition("/")
    return bool(parent) and parent in rows and ("`%s/`" % part) in rows[parent]


tracked = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, capture_output=True, text=True,
                         check=True).stdout.split()
code_folders = {str(Path(f).parent) for f in tracked if not f.startswith(("tests/", "bench/"))}
for folder in sorted(code_folders):
    # world's parts are one library with it: its row names them in its text
    if folder.startswith("world/"):
        continue
    if not listed(folder):
        problems.append("the guide's folder table has no row for %s/" % folder)

layers = (ROOT / "scripts/check-layers").read_text(encoding="utf-8")
table = re.search(r"^LAYERS = \{\n(.*?)^\}", layers, re.S | re.M)
if not table:
    raise SystemExit("FAIL: scripts/check-layers has no LAYERS table (the check must learn its new form)")
for key in re.findall(r'^    "([a-z0-9_/]+)":', table.group(1), re.M):
    if key in ("tests", "bench"):
        continue
    if not listed(key):
        problems.append("the layer table's row %s is not in the guide's folder table" % key)

for path in sorted(set(re.findall(r"`([a-z0-9_]+(?:/[a-z0-9_.<>]+)+\.(?:cpp|h|txt|md|py|sh))`", guide))):
    if "<" in path:
        path = str(Path(path).parent)
    if not (ROOT / path).exists():
        problems.append("the guide names %s, which does not exist" % path)


# The comments of the code, tests and scripts: every source file and script they name exists (a path
# from the root, `menus/kit/menus.h`; from the commenting file's folder; or a bare name found in the
# tree), so that a file that moved or went leaves no comment pointing at it. A name in angle brackets
# is a system header.
NAMED_FILE = re.compile(r"(?<![\w./<-])((?:[\w.-]+/)*(?:[\w.-]+\.(?:cpp|h|cmake|py|sh|md)|CMakeLists\.txt)"
                        r"|scripts/[\w.-]*\w)(?![\w/])")
C_TOKENS = re.compile(r'R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|(//[^\n]*|/\*.*?\*/)', re.S)


def c_comments(text):
    for m in C_TOKENS.finditer(text):
        if m.group(2):
            yield text.count("\n", 0, m.start()) + 1, m.group(2)


def python_comments(text):
    for tok in tokenize.generate_tokens(io.StringIO(text).readline):
        if tok.type == tokenize.COMMENT:
            yield tok.start[0], tok.string


def hash_comments(text):
    # shell and CMake: a # outside quotes, at the line's start or after a blank
    for number, line in enumerate(text.splitlines(), 1):
        quote = None
        for i, c in enumerate(line):
            if quote:
                quote = None if c == quote else quote
            elif c in "\"'":
                quote = c
            elif c == "#" and (i == 0 or line[i - 1].isspace()):
                yield number, line[i:]
                break


def comment_reader(path):
    suffix = Path(path).suffix
    if suffix in (".c", ".cc", ".cpp", ".h", ".hpp", ".inc"):
        return c_comments
    if suffix == ".py":
        return python_comments
    if suffix in (".sh", ".cmake") or Path(path).name == "CMakeLists.txt":
        return hash_comments
    if suffix == "" and path.startswith("scripts/"):
        first = (ROOT / path).read_text(encoding="utf-8", errors="replace").split("\n", 1)[0]
        return python_comments if "python" in first else hash_comments if first.startswith("#!") else None
    return None


# the tracked files and the new ones not yet added
every_file = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            capture_output=True, text=True, check=True).stdout.split()
known = set(every_file)
names = {Path(f).name for f in every_file}
for source in every_file:
    reader = comment_reader(source)
    if reader is None or not (ROOT / source).is_file():
        continue
    text = (ROOT / source).read_text(encoding="utf-8", errors="replace")
    folder = Path(source).parent
    for number, comment in reader(text):
        for named in NAMED_FILE.findall(comment):
            if named in known or str(folder / named) in known or ("/" not in named and named in names):
                continue
            problems.append("%s:%d: the comment names %s, which does not exist" % (source, number, named))

for p in problems:
    print("FAIL: " + p)
if problems:
    sys.exit(1)
print("ok: the guide's folders and paths, and the files the comments name, agree with the tree")
