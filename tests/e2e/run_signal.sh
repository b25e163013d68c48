#!/usr/bin/env bash
# A game program stopped with SIGTERM, with SIGINT and with SIGHUP (the terminal it was started
# from went away): the frame loop quits in order, the configuration and the last player are saved,
# and the exit status is 0. The program is started through a symbolic link beside the sample data:
# a Windows program from another folder, so it must take the link's folder as its own to find its
# archives; a DOS program (KuvMMX, Kuv) from the data's folder, which it takes as DOS does.
# mode "headless": without a window (KUV_HEADLESS=1) and without a display; mode "window": under Xvfb,
# once the window is up.
# Exit 77 (skipped) only when Xvfb itself is missing in window mode.
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"; mkdata="$2"; mode="$3"; title="${4:-}"

run_start
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
name="$(basename "$program")"
ln -s "$program" "$work/data/$name"

if [ "$mode" = window ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
  command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
  start_xvfb
else
  unset DISPLAY WAYLAND_DISPLAY
  export KUV_HEADLESS=1
fi

# Jobs of this script get their own process group and the default signal handling (a
# background job of a script without job control would ignore SIGINT).
set -m
mkdir "$work/elsewhere"
case "$name" in
  KuvMMX|Kuv) cd "$work/data" ;;
  *) cd "$work/elsewhere" ;;
esac
for signal in TERM INT HUP; do
  # the last run's output goes first: its loading line must not pass for this run's
  rm -f "$work/data/kuv.cfg" "$work/data/lastuser.dat" "$work/out.txt"
  # SIGHUP as a terminal sends it, also when this script runs where it is ignored (under nohup),
  # which the program would keep
  env --default-signal=HUP "../data/$name" >"$work/out.txt" 2>&1 &
  game_pid=$!
  if [ "$mode" = window ]; then
    wait_window "$title" "$game_pid" || fail "$waited"
  fi
  wait_until -p "$game_pid" 120 "the game to start" grep -q "Game loading" "$work/out.txt" ||
    fail "SIG$signal: $waited"
  ended_in_order "$signal" "$game_pid" "$work/out.txt" "the program" || fail "SIG$signal: $waited"
  game_pid=""
  [ -f "$work/data/kuv.cfg" ] || fail "SIG$signal: kuv.cfg was not saved beside the data"
  [ -f "$work/data/lastuser.dat" ] || fail "SIG$signal: lastuser.dat was not saved beside the data"
  [ -e "$work/elsewhere/kuv.cfg" ] && fail "SIG$signal: saved in the folder it was started from"
done
echo "ok: $name $mode"
