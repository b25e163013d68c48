#!/usr/bin/env bash
# The sample set's fighting demo (demo 3, chosen after the titles with KUV_DEMO_FIRST=3) replayed by
# one program under Xvfb after its whole start-up: the hero takes a gun in hand, the first mission's
# target falls to it, he reaches the teleport and the records end, each at the tick stored in
# tests/e2e/fightdemo.txt (the trace's "demo:" and "exit:" lines), with the stored world-state hash;
# all four programs replay it alike. Frames of chosen demo ticks (KUV_DEMO_SHOTS) show the view.
# The program is then closed (a Windows program through its window, a DOS program with SIGTERM) and
# ends in order. SHOTS_DIR=DIR keeps the frames there. Exit 77 (skipped) only when Xvfb itself is
# missing.
#   run_fight.sh PROGRAM mkdata tgacmp fightdemo.txt
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"; mkdata="$2"; tgacmp="$3"; expected="$4"
name="$(basename "$program")"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

# fightdemo.txt: "mission M skill S gun G at T1 target T2 exit T3 end T4 hash H", its first line that
# is no comment
read -r _ mission _ _ _ gun _ gun_tick _ target_tick _ exit_tick _ end_tick _ hash \
  < <(grep -v '^#' "$expected" | head -1)
[ -n "${hash:-}" ] || { echo "FAIL: no expectations in $expected"; exit 1; }
[ "$gun_tick" -lt "$target_tick" ] && [ "$target_tick" -lt "$exit_tick" ] && [ "$exit_tick" -lt "$end_tick" ] ||
  { echo "FAIL: $expected: the gun, the target, the exit and the end are not in that order"; exit 1; }

# Frames: firing at the turret ahead; its blast as it falls; just before the teleport, its light on the
# ground ahead. In each the view is level enough that the sky lies above row 300 (run_demo.sh compares
# the rows below it). The program takes each once it has settled at its tick (demoaid.h).
shots="${SHOTS:-200,250,276}"

run_start
trace="$work/trace.txt"
fail() {
  echo "FAIL: $name: $*"
  for f in "$work/out.txt" "$trace"; do [ -f "$f" ] && { echo "--- $f"; grep -v '^key' "$f" | tail -30; }; done
  exit 1
}

start_xvfb
export SDL_AUDIODRIVER=none

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$program" "$work/data"
case "$name" in
  KuvMMX) title="K.U.V."; dos=1; export KUV_VDOS_MMX=1 ;;
  Kuv) title="K.U.V."; dos=1; export KUV_VDOS_MMX=0 ;;
  KuvWinGL) title="K.U.V. GL"; dos=0 ;;
  *) title="K.U.V. D3D"; dos=0 ;;
esac
(cd "$work/data" && KUV_TRACE="$trace" KUV_DEMO_FIRST=3 KUV_DEMO_SHOTS="$shots" exec "./$name" \
  >"$work/out.txt" 2>&1) &
game_pid=$!
wait_window "$title" "$game_pid" || fail "$waited"
# a DOS program on a busy machine may take minutes over its start-up and the demo
wait_until -p "$game_pid" 600 "the demo's end in the trace" grep -sq "^demo: .* ended at tick" "$trace" ||
  fail "$waited"
if [ "$dos" = 1 ]; then
  kill -TERM "$game_pid"
else
  "$(dirname "$tgacmp")/xclose" "$window" || fail "xclose"
fi
wait_until 60 "the program to end when asked to" gone "$game_pid" || fail "$waited"
wait "$game_pid"; rc=$?; game_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"

grep -q "^mission: $mission loaded in state 4" "$trace" || fail "the first demo is not the $mission fight"
# the fight: the first gun in hand is the one picked up on the way, the target falls while it is in
# hand, then the hero reaches the teleport
fight="$(grep "^demo: gun\|^demo: target\|^exit: state 1 " "$trace" | head -3 | tr '\n' '|')"
echo "$name: $fight"
[ "$fight" = "demo: gun $gun in hand at tick $gun_tick|demo: target 1 of 1 destroyed at tick $target_tick|exit: state 1 at tick $exit_tick|" ] ||
  fail "the fight is not the stored one"
end="$(grep "^demo: .* ended at tick" "$trace" | head -1)"
echo "$name: $end"
[ "$end" = "demo: $mission ended at tick $end_tick, world hash $hash" ] || fail "the replay's end is not the stored one"

# the frames: the game's screenshots of the shot ticks (TGA, or PCX in the DOS programs)
n=0
for _ in ${shots//,/ }; do
  file="$(ls "$work/data/" | grep -i "^KUV1$(printf '%04d' $n)\.\(tga\|pcx\)$" | head -1)"
  [ -n "$file" ] || fail "no screenshot $n"
  "$tgacmp" "$work/data/$file" >/dev/null || fail "screenshot $n shows no frame"
  mkdir -p "${SHOTS_DIR:-$work/shots}"
  cp "$work/data/$file" "${SHOTS_DIR:-$work/shots}/$name-$n.${file##*.}"
  n=$((n + 1))
done
echo "ok: $name replays the fight as stored"
