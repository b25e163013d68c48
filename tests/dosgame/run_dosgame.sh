#!/usr/bin/env bash
# KuvMMX and Kuv on the sample data without a window: the help ends before any archive is mounted,
# KuvMMX refuses a processor without MMX, and a scripted key feed walks from the titles to the main
# menu, into the settings and back, and quits through the quit screen, which ends the program in
# order and writes kuv.cfg.
# usage: run_dosgame.sh MKDATA KUVMMX KUV
set -u
mkdata="$1"; mmx="$2"; plain="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/out*.txt "$work"/trace*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -30 "$f"; }; done; exit 1; }
export KUV_HEADLESS=1 SDL_AUDIODRIVER=dummy

# The help: exit 0 in an empty folder (no archive there to mount), the options listed, nothing written.
mkdir "$work/empty"
(cd "$work/empty" && "$mmx" -Help >"$work/out-help.txt" 2>&1) || fail "-Help did not exit 0"
grep -q -- "-NoSound    Completely disables sound system" "$work/out-help.txt" || fail "no option list"
[ -z "$(ls -A "$work/empty")" ] || fail "the help wrote files: $(ls "$work/empty")"

"$mkdata" "$work/data" >/dev/null || fail "mkdata"

# No MMX: KuvMMX prints the refusal and ends with 1 before loading; Kuv does not ask.
(cd "$work/data" && KUV_VDOS_MMX=0 "$mmx" >"$work/out-nommx.txt" 2>&1)
code=$?
[ "$code" = 1 ] || fail "KuvMMX without MMX exited $code"
grep -q "^Pentium(R) processor with MMX(TM) technology not found$" "$work/out-nommx.txt" || fail "no refusal"
grep -q "Game loading" "$work/out-nommx.txt" && fail "KuvMMX without MMX began loading"

# Titles -> Esc -> main menu (0) -> settings (21) -> Esc -> main -> quit screen (41) -> yes.
cat >"$work/feed.txt" <<'FEED'
-1 1
0 80 28
21 1
0 80 80 28
41 72 28
FEED
# KuvMMX on this processor's MMX; Kuv with the MMX answer off, which it never asks for.
for run in "KuvMMX:$mmx:1" "Kuv:$plain:0"; do
  IFS=: read -r name prog answer <<<"$run"
  rm -f "$work/data/kuv.cfg"
  (cd "$work/data" && KUV_VDOS_MMX="$answer" KUV_KEYFEED="$work/feed.txt" KUV_TRACE="$work/trace-$name.txt" \
    timeout 120 "$prog" >"$work/out-$name.txt" 2>&1)
  code=$?
  [ "$code" = 124 ] && fail "$name did not end within 120 s"
  [ "$code" = 0 ] || fail "$name exited $code"
  screens="$(grep '^menu ' "$work/trace-$name.txt" | tr '\n' ' ')"
  [ "$screens" = "menu -1 menu 0 menu 21 menu 0 menu 41 " ] || fail "$name went through: $screens"
  grep -q "Thank you for playing K.U.V." "$work/out-$name.txt" || fail "$name did not end in order"
  grep -q "^net ComPortNum" "$work/data/kuv.cfg" 2>/dev/null || fail "$name wrote no kuv.cfg"
done
echo "ok"
