#!/usr/bin/env bash
# One recording of the mission beside the sample set that places the barrel, the energy station, the
# depot and the factory (the Windows programs draw their meshes, the DOS programs the sprites of their
# phase items) replayed by all four programs (KUV_DEMO_PLAY): each loads the mission, takes the gun at
# the same tick and ends the demo at the recording's last tick with the same world-state hash. The
# Windows programs run under Xvfb and are closed through their window, the DOS programs run without a
# window and end on SIGTERM; each ends in order. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_meshdemo.sh KuvWinD3 KuvWinGL KuvMMX Kuv mkdata meshdemo xclose
set -u
. "$(dirname "$0")/xwait.sh"
programs=("$1" "$2" "$3" "$4"); mkdata="$5"; meshdemo="$6"; xclose="$7"
mission=Meshes
recording=meshes.dem

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }

run_start
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$work"/trace-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

start_xvfb
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
"$meshdemo" "$work/data/$recording" || fail "meshdemo"

# play PROGRAM: the recording played by the program to its end, the program then closed and ended in
# order; sets `result` to the lines of the trace the programs must agree on.
play() {
  local program="$1" name title="" rc
  name="$(basename "$program")"
  local trace="$work/trace-$name.txt" out="$work/out-$name.txt" env=()
  case "$name" in
    KuvMMX) env=(KUV_HEADLESS=1 KUV_VDOS_MMX=1) ;;
    Kuv) env=(KUV_HEADLESS=1 KUV_VDOS_MMX=0) ;;
    KuvWinGL) title="K.U.V. GL" ;;
    *) title="K.U.V. D3D" ;;
  esac
  cp "$program" "$work/data/"
  (cd "$work/data" && exec env "${env[@]}" KUV_TRACE="$trace" KUV_DEMO_PLAY="$recording" "./$name" \
    >"$out" 2>&1) &
  game_pid=$!
  # a DOS program on a busy machine may take minutes over its intro movie and the demo
  wait_until -p "$game_pid" 600 "$name's end of the demo in the trace" \
    grep -sq "^demo: $mission ended at tick" "$trace" || fail "$waited"
  if [ -z "$title" ]; then
    ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  else
    wait_window "$title" "$game_pid" || fail "$waited"
    "$xclose" "$window" || fail "$name: xclose"
    wait_until 120 "$name to end when its window is closed" gone "$game_pid" || fail "$waited"
    wait "$game_pid"; rc=$?
    [ $rc -eq 0 ] || fail "$name: exit status $rc"
    grep -q "Thank you for playing K.U.V." "$out" || fail "$name: no orderly shut-down"
  fi
  game_pid=""
  grep -aq "^mission: $mission loaded in state 4" "$trace" || fail "$name did not load $mission as the demo"
  result="$(grep -a "^demo: gun \|^demo: $mission ended at tick" "$trace" | head -2 | tr '\n' '|')"
  echo "$name: $result"
}

first=""
for program in "${programs[@]}"; do
  play "$program"
  echo "$result" | grep -q "^demo: gun [0-9]* in hand at tick [0-9]*|demo: $mission ended at tick 600, world hash [0-9a-f]\{16\}|\$" ||
    fail "$(basename "$program") did not take the gun and play the demo's 600 ticks out: '$result'"
  if [ -z "$first" ]; then
    first="$result"
  else
    [ "$result" = "$first" ] || fail "$(basename "$program") ends in another world: '$result', the first '$first'"
  fi
done
echo "ok: the mesh demo ends in one world in all four programs"
