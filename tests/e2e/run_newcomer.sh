#!/usr/bin/env bash
# A newcomer's first try at the first campaign mission, under Xvfb on the sample data with no sound
# device: a new player starts the campaign list's first mission (the real one: KUV_CAMPAIGN_MISSION
# puts nothing in its place) at the easy difficulty, the difficulty screen's first row, and plays it
# with the simplest inputs: the fire button and the forward key (FORWARD, "w" by default) held from
# the start, as the briefing says. He takes the machine gun a step ahead, walks on firing (automatic
# aiming on, as every player starts), the turret at the end of the level run falls to the gun and the
# teleport opens beyond it, and he walks on into it: the trace shows the teleport and the pass saved
# at the easy difficulty, the hero alive all the way and the mission started once. The fire button
# goes down first, and the forward key once the game's ticks have taken it (the trace's "hero: fire
# held 1"): a hero who walks a second or two before he fires reaches the turret while it stands and
# walks on past it. Held that way, the run does not depend on when the keys reach the game. The DOS programs (KuvMMX, Kuv) first play the intro movie to its last frame.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_newcomer.sh PROGRAM mkdata xgrab [WINDOW-TITLE]   (the title "K.U.V. D3D" by default)
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="${4:-K.U.V. D3D}"
case "$(basename "$d3")" in
  KuvMMX|Kuv)
    # every frame of the intro movie decoded, and some shown, before the titles take keys
    movie_wait='^movie: \([1-9][0-9]*\) of \1 frames decoded, [1-9]'
    ;;
esac
unset KUV_CAMPAIGN_MISSION
. "$(dirname "$0")/gamerun.sh"
name="$(basename "$d3")"
forward="${FORWARD:-w}"

start_campaign_as_new_player Sng01 0
# the fire button goes to the window under the pointer: it is put there before the mission, whose
# start drops the mouse's motion, so that the hero does not turn
xdotool mousemove --window "$window" 100 100
leave_briefing_to_play Sng01
# a failure shows how the mission began too: the common report gives only the trace's end
fail_mission() {
  echo "--- the mission's first lines"
  sed -n '/^state: 5 started/,$p' "$trace" 2>/dev/null | head -40
  fail "$@"
}
xdotool mousedown 1
wait_trace "^hero: fire held 1 "
xdotool keydown "$forward"
# the end of the first try: the pass, or the hero's death before the teleport (whose end takes the
# hero away with no energy)
died() { sed '/^exit: state 1 /q' "$trace" 2>/dev/null | grep -aq "^hero: energy \(0\|-[0-9]*\) "; }
over() { grep -aq "^users: mission 0 passed at difficulty 0" "$trace" 2>/dev/null || died; }
# a DOS program on a busy machine may take minutes over the mission's few hundred ticks
wait_until -p "$game_pid" 420 "the pass or the hero's death in the trace" over || fail_mission "$waited"
xdotool keyup "$forward"
xdotool mouseup 1
died && fail_mission "the hero died"
grep -aq "^exit: state 1 " "$trace" || fail_mission "the pass without the teleport"
# the machine gun in hand and fired at the turret: fewer than its 100 rounds while the hero lived
grep -aq "^hero: energy [1-9][0-9]* gun 1 ammo [0-9]\{1,2\}$" "$trace" || fail_mission "the machine gun was not fired"
[ "$(grep -ac "^state: 5 started" "$trace")" = 1 ] || fail_mission "the mission was started more than once"
echo "$name: $(grep -a "^exit: state 1 \|^users: " "$trace" | tr '\n' ';') $(grep -a "^hero: energy" "$trace" | tail -1)"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the mission"
echo "ok: $name: a newcomer wins the first mission at the easy difficulty on his first try"
