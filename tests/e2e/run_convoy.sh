#!/usr/bin/env bash
# The convoy mission, reached as a player reaches it: the first campaign mission is played to its exit
# (run_exit.sh, which leaves the game at the second mission's briefing), then the convoy mission starts.
# The fire button is held from the start: the hero takes the machine gun at his feet and destroys the
# fuel depot straight ahead, his task; the carrier drives its route over the hills and arrives, and the
# exit opens only once both are done (the trace's "targets:", "convoy:" and "exit: open" lines, written
# when they change); the hero walks into the teleport ahead of him and the pass is saved. Screenshots:
# the briefing, the view while the convoy is under way, with the exit open, and the statistics (KEEP=1
# keeps them). Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/run_exit.sh" "$@"

# The trace of the convoy mission alone (the first mission's lines come before it).
convoy_trace() {
  sed -n '/^mission: Convoy loaded/,$p' "$trace"
}
convoy_has() { convoy_trace | grep -q "$1"; }
# Waits up to two minutes until the convoy mission's trace has a line matching the pattern.
wait_convoy() {
  wait_until -p "$game_pid" 120 "'$1' in the convoy mission's trace" convoy_has "$1" || fail "$waited"
}
# The tick of the convoy mission's first trace line matching the pattern.
tick_of() {
  convoy_trace | grep -m1 "$1" | sed 's/.* at tick \([0-9]*\).*/\1/'
}

# ---- The briefing, then the mission, the fire button held from its start
wait_trace "^briefing: Convoy"
grab_other "$work/stats.ppm" "$work/convoy-briefing.ppm" || fail "the briefing did not show"
# the pointer rests in the window before the mission, so that no move of it turns the hero
xdotool mousemove --window "$window" 100 100
xdotool key Return
wait_trace "^mission: Convoy loaded in state 5"
wait_convoy "^convoy: 1 at tick"
xdotool mousedown 1
# the view while the convoy is under way (a busy machine may grab it after the arrival: the ticks
# below judge when the exit opened)
grab "$work/convoy-under-way.ppm"

# ---- The depot falls, the convoy arrives, and the exit opens after both
wait_convoy "^targets: 1 of 1 destroyed at tick"
wait_convoy "^convoy: 2 at tick"
wait_convoy "^exit: open 1 at tick"
xdotool mouseup 1
fallen="$(tick_of "^targets: 1 of 1 destroyed at tick")"
arrived="$(tick_of "^convoy: 2 at tick")"
opened="$(tick_of "^exit: open 1 at tick")"
under_way="$(tick_of "^convoy: 1 at tick")"
last=$((fallen > arrived ? fallen : arrived))
[ "$opened" -ge "$last" ] ||
  fail "the exit opened at tick $opened, before the depot fell (tick $fallen) or the convoy arrived (tick $arrived)"
[ "$opened" -le $((last + 1)) ] || fail "the exit opened at tick $opened, long after tick $last"
echo "convoy under way from tick $under_way, the depot fell at tick $fallen, the convoy arrived at tick $arrived, exit open at tick $opened"
grab_other "$work/convoy-under-way.ppm" "$work/convoy-exit-open.ppm" ||
  fail "the view did not change when the exit opened"

# ---- The hero walks into the teleport ahead of him: the second mission is passed
xdotool keydown "$forward"
wait_convoy "^exit: state 1 "
xdotool keyup "$forward"
wait_trace "^users: mission 1 passed at difficulty 1"
wait_convoy "^exit: state 2 "
grab_other "$work/convoy-exit-open.ppm" "$work/convoy-stats.ppm" || fail "no statistics over the view"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the mission"
echo "ok: the depot fell, the convoy arrived, the exit opened after both and the mission was passed"
