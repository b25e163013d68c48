#!/usr/bin/env bash
# A program whose X display goes away while it plays (the server ends, the session closes): it
# cannot go on, so it ends with status 1 and says why; it must not crash on its way out (a thread
# still drawing into what the end had already torn down), whenever in a frame the display goes.
# Each round plays the titles' demo on a display of its own and ends that display's server.
#   run_displaylost.sh PROGRAM MKDATA XGRAB TITLE [ROUNDS]
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="$4"; rounds="${5:-4}"
case "$(basename "$d3")" in
  KuvMMX) export KUV_VDOS_MMX=1 ;;
  Kuv) export KUV_VDOS_MMX=0 ;;
esac
. "$(dirname "$0")/gamerun.sh"

for round in $(seq "$rounds"); do
  # the titles go by at once and a demo plays
  launch 1
  wait_trace "^state: 4 started"
  # the display goes while the window shows play: a frame is handed to it at any moment
  grab "$work/play.ppm"
  kill -TERM "$xvfb_pid"
  wait_until 60 "the display's server to end" gone "$xvfb_pid" || fail "$waited"
  xvfb_pid=""
  wait_until 120 "the program to end after its display went away" gone "$game_pid" || fail "round $round: $waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ $rc -eq 1 ] || fail "round $round: exit status $rc after the display went away (139 is a crash)"
  grep -q "the display :[0-9]* went away: the game ends" "$work/out-$game_name.txt" ||
    fail "round $round: the program did not say that its display went away"
  [ "$round" -lt "$rounds" ] && start_xvfb
done
echo "ok: $game_name ended with status 1 and its reason in $rounds rounds"
