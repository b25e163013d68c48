#!/usr/bin/env bash
# The fighting demo of the first campaign mission (the sample set's demo 3, which both programs play
# first after their titles) replayed in KuvWinD3 and KuvWinGL under Xvfb: each replay reaches the
# teleport at the stored tick and ends at the stored tick with the stored world-state hash
# (tests/e2e/fightdemo.txt), and the frames of the same demo ticks (KUV_DEMO_SHOTS) are not black and
# agree between the two programs within the blending tolerance. Exit 77 (skipped) only when Xvfb
# itself is missing.
#   run_demo.sh KuvWinD3 KuvWinGL mkdata xclose tgacmp fightdemo.txt
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; gl="$2"; mkdata="$3"; xclose="$4"; tgacmp="$5"; expected="$6"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

# fightdemo.txt: "mission M skill S gun G at T1 target T2 exit T3 end T4 hash H" on its first line that
# is no comment
read -r _ mission _ _ _ _ _ _ _ _ _ exit_tick _ end_tick _ hash < <(grep -v '^#' "$expected" | head -1)
[ -n "${hash:-}" ] || { echo "FAIL: no expectations in $expected"; exit 1; }

# Frames compared: after the fight, on the run to the teleport, just before it (at 715); SHOTS
# replaces them for a look at others.
shots="${SHOTS:-500,650,712}"
# Mean difference per channel allowed between the two programs' frames of one tick. KuvWinD3's
# Direct3D layer fogs per vertex, Mesa per pixel, and they filter textures differently: measured 4.0
# and 4.3 on the first two frames. The teleport's light on the ground, which the two shade
# differently, brings the frame of tick 712 to 6.1.
tolerance=8.0

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$work"/trace-*.txt; do [ -f "$f" ] && { echo "--- $f"; grep -v '^key' "$f" | tail -30; }; done
  exit 1
}

start_xvfb
export SDL_AUDIODRIVER=none

# Runs a program on fresh sample data until its first demo ends, then closes it; its trace goes to
# trace-NAME.txt and its shots to NAME-N.tga.
replay() {
  local program="$1" title="$2" name window trace
  name="$(basename "$program")"
  trace="$work/trace-$name.txt"
  rm -rf "$work/data"
  "$mkdata" "$work/data" >/dev/null || fail "mkdata"
  cp "$program" "$work/data/"
  (cd "$work/data" && KUV_TRACE="$trace" KUV_DEMO_SHOTS="$shots" exec "./$name" >"$work/out-$name.txt" 2>&1) &
  game_pid=$!
  window="$(wait_window "$title")"
  [ -n "$window" ] || fail "no window titled $title"
  for _ in $(seq 900); do
    grep -q "^demo: .* ended at tick" "$trace" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || fail "$name ended during the demo"
    sleep 0.1
  done
  grep -q "^demo: .* ended at tick" "$trace" 2>/dev/null || fail "$name: the first demo did not end"
  "$xclose" "$window" || fail "xclose"
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$name did not end after the close request"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "$name exit status $rc"
  grep -q "^mission: $mission loaded in state 4" "$trace" || fail "$name: the first demo is not the $mission walk"
  grep -q "^exit: state 1 at tick $exit_tick\$" "$trace" || fail "$name: the replay did not reach the teleport at tick $exit_tick"
  local n=0
  for _ in ${shots//,/ }; do
    local file; file="$(printf '%s/data/KUV1%04d.TGA' "$work" $n)"
    [ -s "$file" ] || fail "$name wrote no shot $n"
    mv "$file" "$work/$name-$n.tga"
    "$tgacmp" "$work/$name-$n.tga" >/dev/null || fail "$name: shot $n"
    n=$((n + 1))
  done
}

replay "$d3" "K.U.V. D3D"
replay "$gl" "K.U.V. GL"
d3end="$(grep "^demo: .* ended at tick" "$work/trace-KuvWinD3.txt" | head -1)"
glend="$(grep "^demo: .* ended at tick" "$work/trace-KuvWinGL.txt" | head -1)"
echo "KuvWinD3: $d3end"
echo "KuvWinGL: $glend"
[ "$d3end" = "$glend" ] || fail "the two programs' replays end differently"
[ "$d3end" = "demo: $mission ended at tick $end_tick, world hash $hash" ] || fail "the replay's end is not the stored one"
n=0
for t in ${shots//,/ }; do
  "$tgacmp" "$work/KuvWinD3-$n.tga" "$work/KuvWinGL-$n.tga" "$tolerance" || fail "the frames of tick $t differ"
  n=$((n + 1))
done
# the comparison tells a frame of another tick apart
last=$((n - 1))
"$tgacmp" "$work/KuvWinD3-0.tga" "$work/KuvWinGL-$last.tga" "$tolerance" >/dev/null &&
  fail "the first and the last frame compare as alike"
echo "ok: the fighting demo replays alike in both programs"
