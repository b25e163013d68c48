#!/usr/bin/env bash
# A fight recorded in the campaign replays as it was played, under Xvfb on the sample data with no
# sound device. First run (KUV_DEMO_RECORD): a new player starts the first campaign row at the easy
# difficulty with the enemies' leading aim chosen; the test aid KUV_CAMPAIGN_MISSION puts the walk
# there, which an add-on archive written by recordrange makes a firing range. He walks onto the
# machine gun a step ahead (held key FORWARD, "w" by default) and fires at the turret ahead (held key
# FIRE, "ctrl" by default, which the player's settings bind beside the left mouse button) until it
# falls and the exit opens, while another turret fires at him; then the program is closed, and the
# recording is saved with the world-state hash of its last tick. Second run (KUV_DEMO_PLAY): the
# recording is the demo after the titles, although the archives hold demos of every demo file's name;
# the replay takes the gun, destroys the turret and opens the exit at the recorded ticks, and ends at
# the recorded tick with the recorded hash. Each run ends with the program closed (a Windows program
# through its window, a DOS program with SIGTERM) and ending in order. The DOS programs (KuvMMX, Kuv)
# play their intro movie before the titles. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_record.sh PROGRAM mkdata xgrab xclose recordrange
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; xclose="$4"; recordrange="$5"
dos=0
game_title="K.U.V. D3D"
case "$(basename "$d3")" in
  KuvWinGL) game_title="K.U.V. GL" ;;
  KuvMMX|Kuv)
    dos=1
    game_title="K.U.V."
    # every frame of the movie decoded, and some shown (a late frame is skipped, not made up)
    movie_wait='^movie: \([1-9][0-9]*\) of \1 frames decoded, [1-9]'
    ;;
esac
. "$(dirname "$0")/gamerun.sh"
forward="${FORWARD:-w}"
fire="${FIRE:-ctrl}"
recording="fight.dem"
mission=Walk

# The fight's lines of the trace (the gun in hand, the targets, the exit) up to the first demo's end
# (the demo then starts again), one string.
fight_lines() {
  awk '/^demo: .* ended at tick/ { exit } /^demo: (gun|target|exit) / { printf "%s|", $0 }' "$trace"
}

# Closes the program (a Windows program through its window, a DOS program with SIGTERM) and waits for
# its orderly end.
close_program() {
  if [ "$dos" = 1 ]; then
    kill -TERM "$game_pid"
  else
    "$xclose" "$window" || fail "xclose"
  fi
  wait_until 120 "the program to end when asked to" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down"
}

# ---- The recording: the firing range at the easy difficulty, from the main menu
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$d3" "$work/data"
"$recordrange" "$work/data" || fail "recordrange"
# The new player takes the first place of the player list, whose settings file is read when he is made:
# it binds the fire action to a key too, which a scripted run holds without a pointer in the window.
printf 'action Fire CTRL MOUSE1\r\n' >"$work/data/user1.cfg"
export KUV_DEMO_RECORD="$recording" KUV_CAMPAIGN_MISSION="$mission"
start
to_screen 1 Return
to_screen 2 Return
press p i l o t
to_screen 4 Return
to_screen 6 Return
to_screen 7 Return
# the difficulty screen: its last row (Up wraps to it) switches the enemies' leading aim on, which a
# recording leaves off; then the easy difficulty (Down wraps to it)
press Up Return Down Return
wait_trace "^campaign: $mission at difficulty 0"
wait_trace "^briefing: $mission"
xdotool key Return
wait_trace "^briefing: left"
wait_trace "^state: 5 started" 120
wait_screen -1
xdotool keydown "$forward"
wait_trace "^demo: gun 1 in hand at tick"
xdotool keyup "$forward" keydown "$fire"
# the turret takes a few hundred ticks of fire, slower in a DOS program on a busy machine; a mission
# that ends first (the hero fell) starts again without the fight
wait_trace "^demo: exit open at tick\|^demo: $mission recorded" 300
grep -aq "^demo: exit open at tick" "$trace" || fail "the mission ended before the exit opened"
xdotool keyup "$fire"
close_program
recorded_fight="$(fight_lines)"
saved="$(grep -a "^demo: $mission recorded, " "$trace" | tail -1)"
echo "$game_name: $saved"
echo "$game_name: $recorded_fight"
# "demo: MISSION recorded, N ticks, saved, world hash H": every tick of the mission, the hash of the last
read -r ticks hash <<<"$(echo "$saved" |
  sed -n "s/^demo: $mission recorded, \([0-9]*\) ticks, saved, world hash \([0-9a-f]\{16\}\)\$/\1 \2/p")"
[ -n "${hash:-}" ] || fail "the recording was not saved whole with its end's hash: '$saved'"
[ -s "$work/data/$recording" ] || fail "no recording $recording"
echo "$recorded_fight" | grep -q "demo: target 1 of 1 destroyed at tick [0-9]*|demo: exit open at tick" ||
  fail "the recorded fight opened no exit: $recorded_fight"

# ---- The replay: the recording is the demo after the titles
unset KUV_DEMO_RECORD KUV_CAMPAIGN_MISSION
export KUV_DEMO_PLAY="$recording"
launch 0
wait_trace "^mission: $mission loaded in state 4" 300
# the replay plays as many ticks as were recorded, slower on a busy machine
wait_trace "^demo: $mission ended at tick" 300
close_program
replayed_fight="$(fight_lines)"
end="$(grep -a "^demo: $mission ended at tick" "$trace" | head -1)"
echo "$game_name: $end"
[ "$replayed_fight" = "$recorded_fight" ] ||
  fail "the replay fought another fight: '$replayed_fight', recorded '$recorded_fight'"
[ "$end" = "demo: $mission ended at tick $ticks, world hash $hash" ] ||
  fail "the replay's end is not the recording's (tick $ticks, hash $hash)"
echo "ok: $game_name replays the recorded fight as it was played"
