#!/usr/bin/env bash
# One recording (demofile NAME) replayed by all four programs (KUV_DEMO_PLAY): each loads its mission
# and plays the recording to its last tick, and all four tell the same story in their traces (the
# demo's gun, target and exit lines, the ticks the thunderstorm strikes) and end the demo at that tick
# with the same world-state hash, however its frames fall between the ticks: while the mission plays,
# each program is held for 150 ms in every 200 ms, as a machine too busy to give it a processor holds
# it, so that the frame after a hold covers some six ticks and the frames between holds one or two
# (a frame after every tick is the rule of the programs' own unit tests). WANT, an extended regular
# expression, is what the story must hold for the recording to test what it is for. The Windows
# programs run under Xvfb and are closed through their window, the DOS programs run without a window
# and end on SIGTERM; each ends in order. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_replay.sh NAME WANT KuvWinD3 KuvWinGL KuvMMX Kuv mkdata demofile xclose
set -u
. "$(dirname "$0")/xwait.sh"
mission="$1"; want="$2"; programs=("$3" "$4" "$5" "$6"); mkdata="$7"; demofile="$8"; xclose="$9"
recording="replay.dem"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }

run_start
holder=""
fail() {
  release
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$work"/trace-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

start_xvfb
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
ticks="$("$demofile" "$mission" "$work/data/$recording")" || fail "demofile $mission"

# The story of the first replay in a trace, on one line (each ended by '|'): its demo and storm lines
# from the mission's load to the demo's end. The demo plays again after its end, maybe before the
# program is closed.
story() {
  awk -v load="^mission: $mission loaded in state 4" -v end="^demo: $mission ended at tick" '
    $0 ~ load { on = 1 }
    on && /^(demo: |world: lightning strikes at tick)/ { printf "%s|", $0 }
    on && $0 ~ end { exit }' "$1"
}

# hold PID: stops the program for 150 ms in every 200 ms while it lives (the sleeps pace the holds;
# nothing waits on them).
hold() {
  while kill -STOP "$1" 2>/dev/null; do
    sleep 0.15
    kill -CONT "$1" 2>/dev/null || return
    sleep 0.05
  done
}
# Ends the holds on the running program (game_pid), if any, and lets it run on.
release() {
  [ -n "$holder" ] || return 0
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=""
  [ -n "$game_pid" ] && kill -CONT "$game_pid" 2>/dev/null
  return 0
}

# play PROGRAM: the recording played by the program to its end, the program then closed and ended in
# order; sets `result` to the story the programs must agree on.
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
  place_program "$program" "$work/data"
  (cd "$work/data" && exec env "${env[@]}" KUV_TRACE="$trace" KUV_DEMO_PLAY="$recording" "./$name" \
    >"$out" 2>&1) &
  game_pid=$!
  # a DOS program on a busy machine may take minutes over its intro movie and the demo
  wait_until -p "$game_pid" 600 "$name's load of $mission as the demo" \
    grep -asq "^mission: $mission loaded in state 4" "$trace" || fail "$waited"
  hold "$game_pid" &
  holder=$!
  wait_until -p "$game_pid" 600 "$name's end of the demo in the trace" \
    grep -sq "^demo: $mission ended at tick" "$trace" || fail "$waited"
  release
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
  result="$(story "$trace")"
  echo "$name: $result"
}

first=""
for program in "${programs[@]}"; do
  play "$program"
  echo "$result" | grep -q "demo: $mission ended at tick $ticks, world hash [0-9a-f]\{16\}|\$" ||
    fail "$(basename "$program") did not play the demo's $ticks ticks out: '$result'"
  echo "$result" | grep -Eq "$want" || fail "$(basename "$program")'s replay holds no '$want': '$result'"
  if [ -z "$first" ]; then
    first="$result"
  else
    [ "$result" = "$first" ] || fail "$(basename "$program") ends in another world: '$result', the first '$first'"
  fi
done
echo "ok: the $mission demo ends in one world in all four programs"
