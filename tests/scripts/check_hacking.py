#!/usr/bin/env python3
"""The maintainers' guide read against the tree: every folder that holds the product's code has its
row in the guide's folder table, every folder of the layer table in scripts/check-layers is named
there, and every file path the guide names (with its folder) exists, so that the guide cannot drift
from the code it describes.

usage: check_hacking.py SOURCE_ROOT
"""
import re
import subprocess
import sys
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

for p in problems:
    print("FAIL: " + p)
if problems:
    sys.exit(1)
print("ok: the guide's folders and paths agree with the tree")
