#!/usr/bin/env bash
# mkdata DIR saves every file of the set as the programs save theirs, checked against a set written
# into an empty folder:
#   links      symbolic links planted in DIR at two archives' names (KUV0.SFS to a file outside,
#              KUV2.SFS to a missing name), at the CD folder's name (to a folder outside) and at
#              virovude.cfg (to a missing name): mkdata ends with status 0, DIR holds the set as the
#              empty folder does, every name its own plain file or folder, with a line for each
#              link; the linked file and folder are as they were, nothing is made at a missing name.
#   sizelimit  a file-size limit (ulimit -f) below the converted picture library and one below the
#              set's largest file: mkdata ends with status 1 and a line that names a file larger
#              than the limit as not saved, "File too large"; that file is not there, in part or
#              whole, and DIR holds no name the set lacks, so no temporary is left. mkdata ignores
#              the limit's signal (SIGXFSZ) as the game does: the write past the limit fails as on a
#              full disk and the save takes its temporary away, where the signal's default would end
#              mkdata at once with the temporary left behind.
#   run_mkdatasaves.sh links|sizelimit mkdata
set -u
mode="$1"; mkdata="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

# A folder's names with their kinds (f file, d folder, l link) and its files' checksums.
state() { (cd "$1" && find . -printf '%y %P\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

ref="$work/ref"
"$mkdata" "$ref" >"$work/out-ref.txt" 2>&1 || fail "mkdata into an empty folder"

links() {
  local game="$work/game" victims="$work/victims"
  mkdir -p "$game" "$victims/folder"
  echo "another user's file" >"$victims/file"
  echo "a file in another user's folder" >"$victims/folder/kept.txt"
  ln -s "$victims/file" "$game/KUV0.SFS"
  ln -s "$victims/missing" "$game/KUV2.SFS"
  ln -s "$victims/folder" "$game/CD"
  ln -s "$victims/missing" "$game/virovude.cfg"
  local before
  before="$(state "$victims")"
  "$mkdata" "$game" >"$work/out-links.txt" 2>&1 || fail "mkdata into the folder with links: status $?"
  [ "$(state "$victims")" = "$before" ] || fail "a link was followed: the victims' folder holds $(state "$victims")"
  [ ! -e "$victims/missing" ] && [ ! -L "$victims/missing" ] || fail "a file was made at the dangling link's target"
  [ "$(state "$game")" = "$(state "$ref")" ] ||
    fail "the folder with links holds another set: $(diff <(state "$ref") <(state "$game"))"
  grep -qxF "$game/CD: a symbolic link stood in the folder's place, replaced by a folder" "$work/out-links.txt" ||
    fail "no line for the link at CD"
  local name
  for name in KUV0.SFS KUV2.SFS virovude.cfg; do
    [ "$(grep -cxF "$game/$name: a symbolic link stood in the file's place, replaced by the file" "$work/out-links.txt")" = 1 ] ||
      fail "not one line for the link at $name"
  done
  echo "ok: the links at KUV0.SFS, KUV2.SFS, CD and virovude.cfg replaced by the set's own, each with its line, nothing written through them"
}

# The size of a file of the reference set in KiB, rounded down.
size_kb() { echo $(($(stat -c %s "$ref/$1") / 1024)); }

sizelimit() {
  local largest limit name game out line rc extra
  largest="$(cd "$ref" && find . -type f -printf '%s %P\n' | sort -n | tail -1 | cut -d' ' -f2-)"
  for limit in $(($(size_kb kuvgl.lbr) - 1)) $(($(size_kb "$largest") - 1)); do
    game="$work/limit$limit"
    out="$work/out-limit$limit.txt"
    (ulimit -f "$limit" && exec "$mkdata" "$game") >"$out" 2>&1
    rc=$?
    [ "$rc" = 1 ] || fail "under a limit of $limit KiB mkdata ended with status $rc"
    line="$(grep -m1 ': not saved: File too large$' "$out")" || fail "no line of a file not saved under $limit KiB"
    name="${line%: not saved: File too large}"
    name="${name#"$game"/}"
    [ -f "$ref/$name" ] && [ "$(stat -c %s "$ref/$name")" -gt $((limit * 1024)) ] ||
      fail "the line under $limit KiB names no file of the set above the limit: $line"
    [ ! -e "$game/$name" ] || fail "$name was left in part under $limit KiB"
    extra="$(comm -23 <(cd "$game" && find . | sort) <(cd "$ref" && find . | sort))"
    [ -z "$extra" ] || fail "left under $limit KiB: $extra"
    echo "ok: under a limit of $limit KiB mkdata ended with status 1 at $name, no temporary left"
  done
}

case "$mode" in
  links) links ;;
  sizelimit) sizelimit ;;
  *) fail "usage: run_mkdatasaves.sh links|sizelimit mkdata" ;;
esac
