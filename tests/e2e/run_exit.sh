#!/usr/bin/env bash
# The first campaign row played to its exit, under Xvfb on the sample data with no sound device: from
# the main menu a new player starts it at the normal difficulty (the test aid KUV_CAMPAIGN_MISSION puts
# the sample set's walk in the first mission's place: its exit is open at once, a short run ahead), the
# hero walks forward to the teleport (held key FORWARD, "w" by default: the movement keys of the
# default set), the mission-end statistics appear, Space goes on to the second mission's briefing, and
# users.dat records the pass.
# Screenshots along the way are not black (run_demo.sh compares the two programs' frames of the walk).
# The DOS programs (KuvMMX, Kuv) first play the intro movie to its last frame, and their screenshot
# key (F12) writes a PCX of the view that is not black (checked with tgacmp, the fifth argument); then
# Print Screen, which reaches the DOS game as its E0-prefixed sequence, writes the next one.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_exit.sh PROGRAM mkdata xgrab [WINDOW-TITLE [tgacmp]]   (the title "K.U.V. D3D" by default)
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="${4:-K.U.V. D3D}"; tgacmp="${5:-}"
case "$(basename "$d3")" in
  KuvMMX|Kuv)
    # every frame of the movie decoded, and some shown (a late frame is skipped, not made up)
    movie_wait='^movie: \([1-9][0-9]*\) of \1 frames decoded, [1-9]'
    shot="KUV10000.pcx"
    next_shot="KUV10001.pcx"
    [ -n "$tgacmp" ] || { echo "FAIL: a DOS program's run needs tgacmp"; exit 1; }
    ;;
esac
. "$(dirname "$0")/gamerun.sh"

# ---- The first campaign mission, from the main menu to its exit
forward="${FORWARD:-w}"
export KUV_CAMPAIGN_MISSION=Walk
play_campaign_as_new_player Walk
cp "$work/data/users.dat" "$work/users-before.dat"
grab "$work/view.ppm"
# the exit opens at once (the walk has no target): the walk into it starts at once, and the screenshot
# of the view is looked at meanwhile
[ -n "${shot:-}" ] && xdotool key F12
xdotool keydown "$forward"
if [ -n "${shot:-}" ]; then
  wait_trace "^screenshot: taken"
  [ -s "$work/data/$shot" ] || fail "F12 wrote no $shot"
  "$tgacmp" "$work/data/$shot" || fail "the screenshot $shot shows no frame"
  xdotool key Print
  two_shots() { [ "$(grep -c "^screenshot: taken" "$trace" 2>/dev/null)" -ge 2 ]; }
  wait_until -p "$game_pid" 120 "Print Screen's screenshot" two_shots || fail "$waited"
  [ -s "$work/data/$next_shot" ] || fail "Print Screen wrote no $next_shot"
fi
wait_trace "^exit: state 1 "
xdotool keyup "$forward"
wait_trace "^users: mission 0 passed at difficulty 1"
wait_trace "^exit: state 2 "
cmp -s "$work/users-before.dat" "$work/data/users.dat" && fail "users.dat was not saved with the pass"
# the statistics, then Space (taken from three seconds on) leads to the next mission
grab_other "$work/view.ppm" "$work/stats.ppm" || fail "no statistics over the view"
wait_trace "^exit: Space taken from tick"
xdotool key space
wait_trace "Convoy"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the mission"
echo "ok: the first mission played to its exit"
