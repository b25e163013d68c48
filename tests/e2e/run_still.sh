#!/usr/bin/env bash
# A campaign mission under its menu stands still, under Xvfb on the sample data: once the menu is open
# over the mission, the window shows the same picture frame after frame (all but the menu's pulsing
# cursor bar), the world drawn once and then from its kept picture; the mission goes on when the menu
# closes. Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="$4"
. "$(dirname "$0")/gamerun.sh"

# The main menu's pulsing cursor bar on its first item.
cursor="16 40 200 30"

play_campaign_as_new_player Sng01
grab "$work/view.ppm"
xdotool key Escape
wait_screen 0
# a flash of pain from a hit just before fades in its own time, over the menu too; once it is over
# the picture settles
grab_other "$work/view.ppm" "$work/first.ppm" || fail "the menu did not show over the mission"
grab_steady 0 "$work/first.ppm" $cursor
for n in 1 2 3; do
  sleep 1 # some thirty ticks of the frozen world, each a frame
  grab "$work/later.ppm"
  "$xgrab" -compare "$work/first.ppm" "$work/later.ppm" 0 $cursor ||
    fail "the still world's picture changed under the menu after $n s"
done
# the menu closes: the mission goes on
xdotool key Escape
wait_screen -1
kill -0 "$game_pid" 2>/dev/null || fail "the program ended when the menu closed"
echo "ok: still world under the menu"
