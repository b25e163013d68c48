#!/usr/bin/env bash
# The convoy mission, reached as a player reaches it: the first campaign mission is played to its exit
# (run_exit.sh, which leaves the game at the second mission's briefing), then the convoy mission starts.
# The carrier drives its route over the hills and arrives, and only then the exit opens (the trace's
# "convoy:" and "exit: open" lines, written when they change); the hero walks into the teleport ahead of
# him and the pass is saved. Screenshots: the briefing, the view while the convoy is under way, with
# the exit open, and the statistics (KEEP=1 keeps them). Exit 77 (skipped) only when Xvfb itself is missing.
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

# ---- The briefing, then the mission
wait_trace "^briefing: Convoy"
grab_other "$work/stats.ppm" "$work/convoy-briefing.ppm" || fail "the briefing did not show"
xdotool key Return
wait_trace "^mission: Convoy loaded in state 5"
wait_convoy "^convoy: 1 at tick"
# the view while the convoy is under way (a busy machine may grab it after the arrival: the ticks
# below judge when the exit opened)
grab "$work/convoy-under-way.ppm"

# ---- The arrival, and the exit opening after it
wait_convoy "^convoy: 2 at tick"
wait_convoy "^exit: open 1 at tick"
arrived="$(tick_of "^convoy: 2 at tick")"
opened="$(tick_of "^exit: open 1 at tick")"
under_way="$(tick_of "^convoy: 1 at tick")"
[ "$opened" -ge "$arrived" ] || fail "the exit opened at tick $opened, before the arrival at tick $arrived"
[ "$opened" -le $((arrived + 1)) ] || fail "the exit opened at tick $opened, long after the arrival at $arrived"
echo "convoy under way from tick $under_way, arrived at tick $arrived, exit open at tick $opened"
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
echo "ok: the convoy arrived, the exit opened after it and the mission was passed"
