#!/usr/bin/env bash
# A bonus picked up on the sample set's walk (started in the first campaign row's place by the test
# aid KUV_CAMPAIGN_MISSION), under Xvfb on the sample data with no sound device: a machine gun with 100
# rounds lies a few steps ahead of the birth point, and the add-on archive of bonuswalk puts a
# building across the way beyond it, where the sample walk has its exit. Before it is taken the
# status display's right-hand corner shows no number; the hero walks into it (held key FORWARD, "w"
# by default); then that corner shows the gun's 100 rounds exactly as the left-hand corner shows the
# hero's untouched energy of 100 (the same figures, pixel for pixel). The trace's hero line gives the
# values the game holds. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; xregion="$4"; bonuswalk="$5"
. "$(dirname "$0")/gamerun.sh"

forward="${FORWARD:-w}"
export KUV_CAMPAIGN_MISSION=Walk
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$d3" "$work/data" || fail "the program and its library into the game folder"
"$bonuswalk" "$work/data" || fail "bonuswalk"
play_campaign_as_new_player Walk
wait_trace "^hero: energy 100 gun -1 ammo 0$"
grab_view "$work/before.ppm"
read -r w h <<<"$(image_size "$work/before.ppm")"
# the corners of the status display: energy at the left, the gun in hand's ammunition at the right
corner_w=80; corner_h=40; top=$((h - corner_h)); right=$((w - corner_w))
n="$("$xregion" -count "$work/before.ppm" "$right" "$top" "$corner_w" "$corner_h")"
[ "$n" = 0 ] || fail "the ammunition corner shows something before the pick-up ($n light pixels)"
"$xregion" "$work/before.ppm" 0 "$top" "$work/before.ppm" "$right" "$top" "$corner_w" "$corner_h" >/dev/null &&
  fail "the corners agree before the pick-up"

# the machine gun (gun 1) with its 100 rounds, under its cap of 200; the energy stays at 100
# The key is held until the trace shows the pick-up: a starved program runs the ticks of a long
# frame all at once, with the keys as they stand then, so that a press of a fixed time may move the
# hero by a hair or carry him right past the gun; however far he goes on, the building stops him.
xdotool keydown "$forward"
wait_trace "^hero: energy 100 gun 1 ammo 100$"
xdotool keyup "$forward"
# the window shows the picked-up gun's rounds a frame or two after the pick-up
corners_agree() {
  grab "$work/after.ppm"
  "$xregion" "$work/after.ppm" 0 "$top" "$work/after.ppm" "$right" "$top" "$corner_w" "$corner_h" >/dev/null
}
wait_until -p "$game_pid" 60 "the ammunition corner to show 100 as the energy corner does" corners_agree ||
  fail "$waited"
quit_from_mission
echo "ok: the bonus picked up and its ammunition shown"
