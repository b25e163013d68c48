#!/usr/bin/env bash
# The mouse's buttons in play in a DOS program (KuvMMX or Kuv) with the default keys, under Xvfb on
# the sample data with no sound device: after the intro movie a new player starts the first campaign
# row at the normal difficulty, with the sample set's walk in its place (the test aid
# KUV_CAMPAIGN_MISSION): no enemy there throws the hero about, and a machine gun with 100 rounds lies a
# step ahead of him, the teleport further on. The hero stands on the ground at his birth point; the
# right button held down makes him jump (the trace's "hero: jumping 1"). Then, with the left button
# held down, he walks half forward and half sideways (held keys FORWARD and SIDEWAYS, "w" and "d" by
# default) over the gun and wide of the teleport, and the gun fires: its ammunition in the trace falls
# below the 100 rounds while he lives. The buttons are held until the trace shows what they did,
# since a press and a release that reach the game between two of its ticks drive nothing. Exit 77
# (skipped) only when Xvfb itself is missing.
#   run_dosmouse.sh PROGRAM mkdata xgrab
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"
. "$(dirname "$0")/dosgamerun.sh"

# The last value the trace gave for "hero: jumping N" (empty before the first).
jumping() { sed -n 's/^hero: jumping \([0-9]*\) at tick .*/\1/p' "$trace" 2>/dev/null | tail -1; }
# How many jumps (or falls) the trace has shown.
jumps() {
  local n
  n="$(grep -ac "^hero: jumping 1 " "$trace" 2>/dev/null)"
  echo "${n:-0}"
}

# Polls COMMAND (a shell function's name and its arguments) until it succeeds, for up to 120 s of
# wall-clock time; fails with WHAT when it does not, or at once when the hero reached the teleport.
until_true() {
  local what="$1" end=$((SECONDS + 120)); shift
  while :; do
    "$@" && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for $what"
    grep -aq "^exit: state 1 " "$trace" 2>/dev/null && fail "the hero reached the teleport before $what"
    [ "$SECONDS" -lt "$end" ] || fail "$what: not within 120 s"
    sleep 0.1
  done
}
on_ground() { [ "$(jumping)" = 0 ]; }
jumped_since() { [ "$(jumps)" -gt "$1" ]; }
# a shot: the machine gun (gun 1) in hand with fewer than its 100 rounds while the hero lives
fired() { grep -aq "^hero: energy [1-9][0-9]* gun 1 ammo [0-9]\{1,2\}$" "$trace" 2>/dev/null; }

export KUV_CAMPAIGN_MISSION=Walk
play_campaign_as_new_player Walk
wait_trace "^hero: energy 100 gun -1 ammo 0$"

# ---- The right button: a jump. The hero stands at his birth point with no key held and no enemy
# near, so nothing but the jump puts him in the air.
until_true "the hero standing on the ground at his birth point" on_ground
before="$(jumps)"
xdotool mousedown 3
until_true "a jump while the right button is held" jumped_since "$before"
xdotool mouseup 3
until_true "the hero landing after the jump" on_ground

# ---- The left button: held from before the walk onto the machine gun, it fires the gun as soon as
# it is in hand. The hero walks half forward, half sideways (held keys FORWARD and SIDEWAYS): his path
# meets the gun a step ahead and passes the teleport far from its centre, so that he can walk on
# however late the keys are let go.
forward="${FORWARD:-w}"
sideways="${SIDEWAYS:-d}"
xdotool mousedown 1
xdotool keydown "$forward" keydown "$sideways"
until_true "a shot of the machine gun while the left button is held" fired
xdotool keyup "$forward" keyup "$sideways"
xdotool mouseup 1
name="$(basename "$d3")"
echo "$name: $(grep -a "^hero: jumping 1 " "$trace" | head -1); $(grep -a "^hero: energy .* gun 1 " "$trace" | head -2 | tr '\n' ';')"

kill -0 "$game_pid" 2>/dev/null || fail "the program ended during the mission"
echo "ok: $name jumps with the right mouse button and fires with the left"
