#!/usr/bin/env bash
# A program asked to end while its X display goes away, as when a desktop session ends: SIGTERM to
# the program and to its display's server at the same moment, and the server's end some
# milliseconds after the program saved its settings, so that the display goes at one step or
# another of the program's end (its last frames, the letting go of its window). Whatever the step,
# the program ends within ten seconds, in order (status 0, its farewell line) or as a program whose
# display went away (status 1, its line), and saves first what its orderly end saves: the player's
# settings, the global settings and the current player.
# Each try starts the program on a display of its own while the titles' demo plays; each round
# goes through the moments of the server's end.
#   run_displayend.sh PROGRAM MKDATA TITLE NEWPLAYER [ROUNDS]
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; game_title="$3"; newplayer="$4"; rounds="${5:-4}"
case "$(basename "$d3")" in
  KuvMMX) export KUV_VDOS_MMX=1 ;;
  Kuv) export KUV_VDOS_MMX=0 ;;
esac
. "$(dirname "$0")/gamerun.sh"

# The moments of the server's end: with the signal, and some milliseconds after the program saved
# its settings, its end's last steps (letting the window go) following at once.
moments_after_save_ms=(0 1 2 5 20)
# How long the program may take to end after the signal.
end_limit_s=10

# The files the orderly end writes, the global settings last; each try starts without them.
saved_files=(user1.cfg lastuser.dat kuv.cfg)

# A pipe nobody writes to: a read from it with a time-out sleeps that long without starting a process.
exec {nap_fd}<> <(:)
nap() { read -rt "$1" -u "$nap_fd"; }

# The time in microseconds the wall clock shows MS milliseconds from now, in `until_us`.
until_after() { now_us; until_us=$((now_us + $1 * 1000)); }

# Ends the program (by SIGTERM) and, at the moment named, its display's server (by SIGTERM):
# signal_both at-signal | MS (milliseconds after the program saved its settings). Its settings are
# looked for every millisecond, for no longer than the program may take to end; a pause of a few
# milliseconds after them is waited out on the clock, which a sleeping process would overrun.
signal_both() {
  if [ "$1" = at-signal ]; then
    kill -TERM "$game_pid" "$xvfb_pid"
    return
  fi
  kill -TERM "$game_pid"
  until_after $((end_limit_s * 1000))
  while [ ! -e "$work/data/${saved_files[-1]}" ] && [ "$now_us" -lt "$until_us" ]; do
    nap 0.001
    now_us
  done
  until_after "$1"
  while [ "$now_us" -lt "$until_us" ]; do now_us; done
  kill -TERM "$xvfb_pid"
}

# What a process still running is doing: its state and processor time.
process_state() {
  ps -o stat=,time= -p "$1" 2>/dev/null | tr -s ' '
}

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$d3" "$work/data" || fail "the program and its library into the game folder"
# a player who comes back at the start, without a settings file yet
"$newplayer" "$work/data" tester || fail "newplayer"

tries=0; in_order=0; lost=0
for round in $(seq "$rounds"); do
  for moment in at-signal "${moments_after_save_ms[@]}"; do
    tries=$((tries + 1))
    what="round $round, the server's end $moment"
    [ "$moment" = at-signal ] || what="$what ms after the settings were saved"
    for f in "${saved_files[@]}"; do rm -f "$work/data/$f"; done
    # the titles go by at once and a demo plays
    launch 1
    wait_trace "^state: 4 started"
    signal_both "$moment"
    if ! wait_until "$end_limit_s" "the program to end" gone "$game_pid"; then
      fail "$what: the program did not end within $end_limit_s s ($(process_state "$game_pid"))"
    fi
    wait "$game_pid"; rc=$?; game_pid=""
    out="$work/out-$game_name.txt"
    case $rc in
      0) grep -q "Thank you for playing K.U.V." "$out" || fail "$what: status 0 without the farewell line"
         in_order=$((in_order + 1)) ;;
      1) grep -q "the display :[0-9]* went away: the game ends" "$out" ||
           fail "$what: status 1 without the line of the display's end"
         lost=$((lost + 1)) ;;
      *) fail "$what: exit status $rc (139 is a crash)" ;;
    esac
    for f in "${saved_files[@]}"; do
      [ -e "$work/data/$f" ] || fail "$what: $f was not saved"
    done
    grep -q "^graphics VideoMode" "$work/data/user1.cfg" || fail "$what: the player's file is not whole"
    wait_until 60 "the display's server to end" gone "$xvfb_pid" || fail "$waited"
    xvfb_pid=""
    start_xvfb
  done
done
echo "ok: $game_name ended within $end_limit_s s in $tries tries ($in_order in order, $lost after its" \
  "display went away), its settings saved"
