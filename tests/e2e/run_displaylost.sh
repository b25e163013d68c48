#!/usr/bin/env bash
# A program whose X display goes away while it plays (the server ends, the session closes): it
# cannot go on, so it ends with status 1 and says why; it must not crash on its way out (a thread
# still drawing into what the end had already torn down), whenever in a frame the display goes.
# It saves first what its orderly end saves: the player's settings, the global settings and the
# current player, none of which it writes while it plays.
# Each round plays the titles' demo on a display of its own and ends that display's server.
#   run_displaylost.sh PROGRAM MKDATA XGRAB TITLE NEWPLAYER [ROUNDS]
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="$4"; newplayer="$5"; rounds="${6:-4}"
case "$(basename "$d3")" in
  KuvMMX) export KUV_VDOS_MMX=1 ;;
  Kuv) export KUV_VDOS_MMX=0 ;;
esac
. "$(dirname "$0")/gamerun.sh"

# The files the orderly end writes; each round starts without them.
saved_files=(user1.cfg kuv.cfg lastuser.dat)
# saved_files_are there|absent: status 0 when each of the files is as said; `odd` names the first
# that is not.
saved_files_are() {
  local f state
  for f in "${saved_files[@]}"; do
    state=absent
    [ -e "$work/data/$f" ] && state=there
    [ "$state" = "$1" ] || { odd="$f"; return 1; }
  done
}

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$d3" "$work/data"
# a player who comes back at the start, without a settings file yet
"$newplayer" "$work/data" tester || fail "newplayer"

for round in $(seq "$rounds"); do
  # the titles go by at once and a demo plays
  for f in "${saved_files[@]}"; do rm -f "$work/data/$f"; done
  launch 1
  wait_trace "^state: 4 started"
  # the display goes while the window shows play: a frame is handed to it at any moment
  grab "$work/play.ppm"
  saved_files_are absent || fail "round $round: $odd was written while the game played"
  kill -TERM "$xvfb_pid"
  wait_until 60 "the display's server to end" gone "$xvfb_pid" || fail "$waited"
  xvfb_pid=""
  wait_until 120 "the program to end after its display went away" gone "$game_pid" || fail "round $round: $waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ $rc -eq 1 ] || fail "round $round: exit status $rc after the display went away (139 is a crash)"
  grep -q "the display :[0-9]* went away: the game ends" "$work/out-$game_name.txt" ||
    fail "round $round: the program did not say that its display went away"
  saved_files_are there || fail "round $round: $odd was not saved when the display went away"
  grep -q "^graphics VideoMode" "$work/data/user1.cfg" || fail "round $round: the player's file is not whole"
  [ "$round" -lt "$rounds" ] && start_xvfb
done
echo "ok: $game_name ended with status 1 and its reason in $rounds rounds, its settings saved"
