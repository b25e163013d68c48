#!/usr/bin/env bash
# A Windows program closed by the window manager in each phase of its life: as soon as its window
# exists, during the titles, in the menus, while a demo plays, and a second time while it shuts down
# after the first close. Each time the game quits in order: exit status 0, the farewell line, the
# configuration saved. usage: run_closephase.sh PROGRAM MKDATA XGRAB XCLOSE TITLE [ROUNDS]
# (ROUNDS repeats the phases, for stress runs). Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; xclose="$4"; game_title="$5"; rounds="${6:-1}"
. "$(dirname "$0")/gamerun.sh"

# Closes the window as a window manager does.
close_window() {
  "$xclose" "$window" || fail "xclose $1"
}

# The same while the program may be destroying its window after an earlier close: a window already
# gone has nothing to close.
close_window_again() {
  local rc=0
  "$xclose" "$window" || rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 3 ] || fail "xclose $1"
}

# Waits for the program to end after a close in the phase named, and checks that it ended in order.
ended_in_order() {
  local phase="$1" rc
  wait_until 120 "the program to end after the close $phase" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "exit status $rc after the close $phase"
  grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down after the close $phase"
  [ -f "$work/data/kuv.cfg" ] || fail "the configuration was not saved after the close $phase"
  rm -f "$work/data/kuv.cfg"
}

for round in $(seq "$rounds"); do
  launch 60000
  close_window "at start-up"
  ended_in_order "at start-up"

  launch 60000
  wait_trace "^mission: titles"
  close_window "during the titles"
  ended_in_order "during the titles"

  start
  close_window "in the menus"
  ended_in_order "in the menus"

  # the titles go by at once and a demo plays
  launch 1
  wait_trace "^state: 4 started"
  wait_trace "^demo: gun 1 in hand"
  close_window "in play"
  ended_in_order "in play"

  launch 1
  wait_trace "^state: 4 started"
  close_window "in play"
  close_window_again "while shutting down"
  ended_in_order "while shutting down"
  echo "round $round: closed at start-up, during the titles, in the menus, in play and while shutting down"
done
echo "ok: $game_name"
