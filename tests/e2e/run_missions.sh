#!/usr/bin/env bash
# Every campaign mission and every battle of the sample set, loaded and played in one start of a
# program, under Xvfb on the sample data with no sound device. The missions are those of the data
# set's own campaign list and battle list, read as the game's menus read them (the test aid veteran,
# which also makes the player who has passed every campaign mission, so that his campaign screen offers
# every row). From the main menu the player chooses each campaign row in turn at the easy difficulty,
# leaves its briefing, and plays: the forward key (FORWARD, "w" by default) held from the briefing on
# (the briefing takes no letters), so that the hero walks from the mission's first tick, and the fire
# button from the mission's start, until the world has run 100 ticks (the trace's "world: tick 100 of
# NAME hero at X Y shots N", about 2.75 s); the trace shows the mission loaded, the hero gone some way
# from where he stood at its first tick and, where he held a gun by then, his shots. Then Escape and
# the menus lead to the next row. A hero starts every mission with empty hands: he holds a gun only
# where he walks into a loaded gun's bonus (in the sample campaign the first mission's machine gun, at
# his feet). Then each battle of the battle list is chosen and watched for as long (a battle has no
# hero to steer).
# After the last one the program is quit through the menus: status 0, its orderly end's line, and its
# settings and the player's saved. The DOS programs (KuvMMX, Kuv) first play the intro movie.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_missions.sh PROGRAM mkdata veteran [WINDOW-TITLE]   (the title "K.U.V. D3D" by default)
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; veteran="$3"; game_title="${4:-K.U.V. D3D}"
# the campaign's own rows, nothing in their place
unset KUV_CAMPAIGN_MISSION
# the DOS programs' helpers bring the Windows programs' with them
case "$(basename "$d3")" in
  KuvMMX|Kuv) . "$(dirname "$0")/dosgamerun.sh" ;;
  *) . "$(dirname "$0")/gamerun.sh" ;;
esac
name="$(basename "$d3")"
forward="${FORWARD:-w}"
# the world's ticks a mission is played for: the trace names the first and every hundredth
play_ticks=100
# The whole units the hero must have gone from where he stood at the first tick: going on for the
# ticks played takes him 55 to 75 in the sample missions; a push or a slide is no walk.
least_walk=10
# the land wraps at this many units
land_units=1024

# ---- The data set, its lists and the veteran player
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$d3" "$work/data"
"$veteran" "$work/data" veteran >"$work/lists.txt" 2>&1 || fail "veteran: $(cat "$work/lists.txt")"
mapfile -t campaign < <(sed -n 's/^campaign //p' "$work/lists.txt")
mapfile -t battles < <(sed -n 's/^battle //p' "$work/lists.txt")
[ "${#campaign[@]}" -gt 0 ] || fail "no campaign mission in the data set's list"
[ "${#battles[@]}" -gt 0 ] || fail "no battle in the data set's list"
echo "$name: campaign ${campaign[*]}; battles ${battles[*]}"

# The rows the game screen (4), the battle screen (5) and the campaign screen (6: the mission played
# last, at the first visit the first one) keep from their last visit, by screen: the keys to a row are
# counted from there. The campaign screen's rows are its missions (its headings are passed over).
declare -A kept_row=([4]=0 [5]=0 [6]=0)
GAME_SINGLE=0; GAME_BATTLES=2; GAME_ITEMS=5

# Presses Down from the row a screen kept to the row wanted, of COUNT rows: to_row SCREEN ROW COUNT.
to_row() {
  local i keys=()
  for ((i = 0; i < ($2 - kept_row[$1] + $3) % $3; i++)); do keys+=(Down); done
  [ "${#keys[@]}" -eq 0 ] || press "${keys[@]}"
  kept_row[$1]=$2
}

# From the main menu through the player list and the game screen's row GAME_ROW to the list screen
# SCREEN, at its row ROW of COUNT: to_list_row GAME_ROW SCREEN ROW COUNT.
to_list_row() {
  to_screen 1 Return
  to_screen 4 Return
  to_row 4 "$1" "$GAME_ITEMS"
  to_screen "$2" Return
  to_row "$2" "$3" "$4"
}

# The trace from the last line that shows the mission loaded in its state: mission_trace NAME STATE.
mission_trace() {
  local at
  at="$(grep -an "^mission: $1 loaded in state $2 " "$trace" | tail -1 | cut -d: -f1)"
  [ -n "$at" ] && sed -n "$at,\$p" "$trace"
}
mission_has() { mission_trace "$1" "$2" | grep -aq "$3"; }

# Waits for the mission to be loaded and its world to run play_ticks ticks: played NAME STATE.
played() {
  local mission="$1" state="$2"
  wait_trace "^mission: $mission loaded in state $state "
  wait_until -p "$game_pid" 300 "$mission to play $play_ticks ticks" \
    mission_has "$mission" "$state" "^world: tick $play_ticks of $mission\( \|$\)" || fail "$waited"
}

# The hero's place in whole units and his shots at a traced tick of a campaign mission, as "X Y
# SHOTS": hero_at NAME TICK.
hero_at() {
  mission_trace "$1" 5 | sed -n "s/^world: tick $2 of $1 hero at \([0-9]*\) \([0-9]*\) shots \([0-9]*\)$/\1 \2 \3/p"
}

# Whether the hero held a gun before the last tick played: held_gun NAME.
held_gun() {
  mission_trace "$1" 5 | sed "/^world: tick $play_ticks of /q" | grep -aq "^hero: energy -\?[0-9]* gun [0-9]"
}

# The hero walked away from where he stood at the first tick, and fired where he held a gun; walk
# says where he went: walked_and_fired NAME.
walked_and_fired() {
  local from to dx dy
  read -r -a from <<<"$(hero_at "$1" 1)"
  read -r -a to <<<"$(hero_at "$1" "$play_ticks")"
  [ "${#from[@]}" -eq 3 ] && [ "${#to[@]}" -eq 3 ] || fail "$1: no place of the hero at ticks 1 and $play_ticks"
  dx=$(((to[0] - from[0] + land_units + land_units / 2) % land_units - land_units / 2))
  dy=$(((to[1] - from[1] + land_units + land_units / 2) % land_units - land_units / 2))
  ((dx * dx + dy * dy >= least_walk * least_walk)) ||
    fail "$1: the hero did not walk: at ${from[0]} ${from[1]} at tick 1, at ${to[0]} ${to[1]} at tick $play_ticks"
  if held_gun "$1"; then
    ((to[2] > from[2])) || fail "$1: the hero held a gun and fired no shot by tick $play_ticks"
  fi
  walk="from ${from[0]} ${from[1]} to ${to[0]} ${to[1]}, $((to[2] - from[2])) shots"
}

# From the briefing into the mission, its state started: from_briefing NAME.
from_briefing() {
  xdotool key Return
  wait_trace "^mission: $1 loaded in state 5 "
  wait_until -p "$game_pid" 120 "$1's state to start" mission_has "$1" 5 "^state: 5 started" || fail "$waited"
}

# ---- The campaign, row by row
start
echo "$name: the main menu by $SECONDS s"
xdotool mousemove --window "$window" 100 100 # the fire button goes to the window under the pointer
for ((i = 0; i < ${#campaign[@]}; i++)); do
  mission="${campaign[i]}"
  to_list_row "$GAME_SINGLE" 6 "$i" "${#campaign[@]}"
  to_screen 7 Return
  press Return # the easy difficulty, the screen's first row
  wait_trace "^campaign: $mission at difficulty 0$"
  wait_trace "^briefing: $mission,"
  xdotool keydown "$forward"
  from_briefing "$mission"
  xdotool mousedown 1
  played "$mission" 5
  xdotool keyup "$forward"
  xdotool mouseup 1
  mission_has "$mission" 5 "^hero: energy " || fail "$mission: no hero in the trace"
  walked_and_fired "$mission"
  echo "$name: $mission played by $SECONDS s: $walk; $(mission_trace "$mission" 5 | grep -a "^hero: energy" | tail -1)"
  xdotool key Escape
  wait_screen 0
done

# ---- The battles, row by row
for ((i = 0; i < ${#battles[@]}; i++)); do
  mission="${battles[i]}"
  to_list_row "$GAME_BATTLES" 5 "$i" "${#battles[@]}"
  press Return
  wait_trace "^battle: $mission$"
  played "$mission" 3
  echo "$name: $mission watched by $SECONDS s"
  xdotool key Escape
  wait_screen 0
done

# ---- The end through the menus, the settings saved at it
touch "$work/before-quit"
quit_from_menus
grep -ai "error" "$work/out-$game_name.txt" && fail "the program reported an error"
for f in kuv.cfg user1.cfg lastuser.dat; do
  [ "$work/data/$f" -nt "$work/before-quit" ] || fail "$f was not saved at the end"
done
echo "ok: $name loaded and played ${#campaign[@]} campaign missions and ${#battles[@]} battles"
