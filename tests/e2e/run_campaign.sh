#!/usr/bin/env bash
# A player's road into the missions, under Xvfb on the sample data with no sound device: KuvWinD3
# starts the first campaign mission from the main menu at the normal difficulty, shows its briefing,
# which scrolls, teleports into the mission and leaves it with Escape through the quit menu; then a
# battle is chosen from the battle list, watched for a while and left the same way.
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"
. "$(dirname "$0")/gamerun.sh"

# ---- The first campaign mission at the normal difficulty
start_campaign_as_new_player Sng01
grab_other "$work/difficulty.ppm" "$work/brief-top.ppm" || fail "the briefing did not show"
grab_steady 0.05 "$work/brief-top.ppm"
xdotool key Next
grab_other "$work/brief-top.ppm" "$work/brief-down.ppm" || fail "Page Down did not scroll the briefing"
xdotool key Return
wait_trace "^briefing: left at row [1-9][0-9]* (play)"
wait_trace "^mission: Sng01 loaded in state 5"
wait_trace "^state: 5 started"
wait_screen -1
quit_from_mission

[ -n "${ONLY_CAMPAIGN:-}" ] && { echo "ok: campaign"; exit 0; }
# ---- A battle from the battle list, watched and left (the player of the first run is the current one)
start
to_screen 1 Return
to_screen 4 Return
to_screen 5 Down Down Return
press Down Return
wait_trace "^battle: Btl02"
wait_trace "^mission: Btl02 loaded in state 3"
wait_trace "^state: 3 started"
wait_screen -1
sleep 3 # the battle goes on for a while
kill -0 "$game_pid" 2>/dev/null || fail "the battle ended the program"
quit_from_mission
echo "ok: campaign and battle"
