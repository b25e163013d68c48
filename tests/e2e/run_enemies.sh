#!/usr/bin/env bash
# The enemy sample mission, under Xvfb on the sample data with no sound device: the test aid
# KUV_CAMPAIGN_MISSION makes the campaign's first row start "Enemies", where the hero stands on the
# shore between a lake of boats and a plain of tanks, facing the tanks. He does nothing; they move and
# fire at him: the trace's hero line shows his energy falling below 100, then the status display's
# energy corner shows figures other than the first frame's, and that view differs from the first
# frame; neither is black. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; xregion="$4"
. "$(dirname "$0")/gamerun.sh"

export KUV_CAMPAIGN_MISSION=Enemies
play_campaign_as_new_player Enemies
wait_trace "^hero: energy 100 gun -1 ammo 0$"
grab_view "$work/first.ppm"
# The first energy under 100 in the trace; status 1 while there is none.
hit_taken() {
  hit="$(sed -n 's/^hero: energy \([0-9]*\) .*/\1/p' "$trace" | awk '$1 < 100' | head -1)"
  [ -n "$hit" ]
}
wait_until -p "$game_pid" 120 "the hero's energy to fall" hit_taken || fail "$waited"
echo "energy 100 -> $hit"
# the energy corner shows other figures than at the first frame (grabbed again while the red of a
# fresh hit hides them)
read -r w h <<<"$(image_size "$work/first.ppm")"
other_figures() {
  sleep 0.25
  grab "$work/later.ppm"
  [ "$("$xregion" -count "$work/later.ppm" 0 $((h - 40)) 80 40)" -gt 0 ] &&
    ! "$xregion" "$work/first.ppm" 0 $((h - 40)) "$work/later.ppm" 0 $((h - 40)) 80 40 >/dev/null
}
wait_until -p "$game_pid" 120 "the energy corner to show figures other than the first frame's" other_figures ||
  fail "$waited"
"$xgrab" -compare "$work/first.ppm" "$work/later.ppm" 0.5 >/dev/null && fail "the view did not change"
quit_from_mission
echo "ok: boats and tanks fired at the hero"
