#!/usr/bin/env bash
# The recorded exit walk of the first campaign mission (the sample set's demo 3) replayed in the DOS
# programs KuvMMX and Kuv under Xvfb, after their whole start-up (its seed from the BIOS clock and
# its draw of a demo), with KUV_DEMO_FIRST=3 choosing the demo that follows the titles: each replay
# reaches the teleport at the recorded tick and ends at the recorded tick with the stored world-state
# hash (tests/e2e/exitwalk.txt), as the Windows programs replay it. SIGTERM then ends each program in
# order. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_demodos.sh KuvMMX Kuv mkdata exitwalk.txt
set -u
. "$(dirname "$0")/xwait.sh"
mmx="$1"; plain="$2"; mkdata="$3"; expected="$4"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

read -r _ mission _ _ _ exit_tick _ end_tick _ hash < <(grep -v '^#' "$expected" | head -1)
[ -n "${hash:-}" ] || { echo "FAIL: no expectations in $expected"; exit 1; }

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

# program, MMX answer of the virtual machine
replay() {
  local program="$1" mmxflag="$2" name trace
  name="$(basename "$program")"
  trace="$work/trace-$name.txt"
  rm -rf "$work/data"
  "$mkdata" "$work/data" >/dev/null || fail "mkdata"
  cp "$program" "$work/data/"
  (cd "$work/data" && KUV_TRACE="$trace" KUV_DEMO_FIRST=3 KUV_VDOS_MMX="$mmxflag" exec "./$name" \
    >"$work/out-$name.txt" 2>&1) &
  game_pid=$!
  [ -n "$(wait_window "K.U.V.")" ] || fail "$name: no window"
  for _ in $(seq 900); do
    grep -q "^demo: .* ended at tick" "$trace" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || fail "$name ended during the demo"
    sleep 0.1
  done
  grep -q "^demo: .* ended at tick" "$trace" 2>/dev/null || fail "$name: the first demo did not end"
  kill -TERM "$game_pid"
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$name did not end after SIGTERM"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "$name exit status $rc"
  grep -q "^mission: $mission loaded in state 4" "$trace" || fail "$name: the first demo is not the $mission walk"
  grep -q "^exit: state 1 at tick $exit_tick\$" "$trace" || fail "$name: the replay did not reach the teleport at tick $exit_tick"
  local end
  end="$(grep "^demo: .* ended at tick" "$trace" | head -1)"
  echo "$name: $end"
  [ "$end" = "demo: $mission ended at tick $end_tick, world hash $hash" ] || fail "$name: the replay's end is not the stored one"
}

replay "$mmx" 1
replay "$plain" 0
echo "ok: the exit walk replays in both DOS programs as stored"
