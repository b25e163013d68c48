#!/usr/bin/env bash
# The i-glasses! head tracker turns the view in a DOS program (KuvMMX or Kuv), under Xvfb on the
# sample data with no sound device. The tracker's stand-in is on COM1 (KUV_COM1=iglasses) and reports
# the head turned an eighth of a turn to the left (its yaw word 4096 of 32768 a turn) and bent down
# (its pitch word -1024, KUV_VDOS_TRACKER_HEAD). Through the menus the i-glasses! mono mode is set
# with head tracking on (the tracker's port COM1), then a new player starts the first campaign row
# with the sample set's walk in its place (the test aid KUV_CAMPAIGN_MISSION). In the mission the
# trace's view must come to the head's: turned 512 from the hero's heading (an eighth of 4096) and
# pitched -256 (the word's 15 bits, 31744 of 32768, taken within half a turn, 15360, and doubled,
# 30720, are 3840 of 4096, past half a turn: 256 down). The program then quits through its menus.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_headview.sh PROGRAM mkdata xgrab
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"
unset KUV_COM2 KUV_COM3 KUV_COM4 VIPPORT KUV_VDOS_HELMET
export KUV_COM1=iglasses KUV_VDOS_TRACKER_HEAD=4096,-1024 KUV_CAMPAIGN_MISSION=Walk
. "$(dirname "$0")/dosgamerun.sh"

start
# ---- The video modes (settings, picture, its last row), the cursor on the last mode; two rows up
# is the i-glasses! mono mode. Its screen: the port's row, COM1, the tracking's row, on; the mode set
# starts the tracker.
to_screen 21 Down Return
to_screen 22 Return
to_screen 23 Up Return
press Next Next Next Next Next Next Next Next Next Next
to_screen 28 Up Up s
press Up Right Up Up Right
to_screen 23 Escape
press Return
wait_trace "^headtrack: on$"
to_screen 22 Escape
to_screen 21 Escape
to_screen 0 Escape

# ---- A new player ("pilot") into the campaign's first row, at the normal difficulty, through the
# briefing into the mission's view (the main menu's cursor is on the settings' row).
to_screen 1 Up Return
to_screen 2 Return
press p i l o t
to_screen 4 Return
to_screen 6 Return
to_screen 7 Return
press Down Return
wait_trace "^campaign: Walk at difficulty 1"
wait_trace "^briefing: Walk"
xdotool key Return
wait_trace "^briefing: left"
wait_trace "^mission: Walk loaded in state 5"
wait_trace "^state: 5 started"
wait_screen -1

# ---- The head's yaw turns the view from the hero's heading, its pitch bends it.
wait_trace "^hero: view turned 512 pitch -256$"
name="$(basename "$d3")"
echo "$name: $(grep -a "^hero: view turned " "$trace" | tr '\n' ';')"

# ---- Out through the main menu and its quit screen.
xdotool key Escape
wait_screen 0
to_screen 41 Up Return
press Up Return
wait_until 120 "the program to end after the quit menu" gone "$game_pid" || fail "$waited"
wait "$game_pid"; rc=$?; game_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down"
echo "ok: $name turns the view with the i-glasses! tracker's head"
