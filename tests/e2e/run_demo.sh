#!/usr/bin/env bash
# The fighting demo of the first campaign mission replayed in KuvWinD3 and KuvWinGL, each by
# run_fight.sh (the fight, the exit, the stored end and world-state hash, the tree in colour), and
# the frames of the same demo ticks agree between the two programs within the blending tolerance.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_demo.sh KuvWinD3 KuvWinGL mkdata tgacmp fightdemo.txt
set -u
# the run's limit holds for both programs' runs together
. "$(dirname "$0")/wait.sh"
d3="$1"; gl="$2"; mkdata="$3"; tgacmp="$4"; expected="$5"

# Mean difference per channel allowed between the two programs' frames of one tick, in the rows from
# `top` down: in each of the shots the sky lies above them, whose clouds drift by the clock, not by the
# tick, and the messages, which go by the clock too. KuvWinD3's Direct3D layer fogs per vertex, Mesa
# per pixel, and they filter textures differently, and the coloured sprites' edges blend differently:
# measured 3.3 on the first frame and 5.8 on the second, the turret's blast. The teleport's light on
# the ground, which the two shade differently, brings the last frame, just before the teleport, to
# 6.1. Frames of other ticks differ by 17 and more.
tolerance=12.0
top=300

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for program in "$d3" "$gl"; do
  SHOTS_DIR="$work" "$(dirname "$0")/run_fight.sh" "$program" "$mkdata" "$tgacmp" "$expected"
  rc=$?
  [ $rc -eq 0 ] || exit $rc
done
n=0
for d3shot in "$work"/KuvWinD3-*.TGA; do
  "$tgacmp" "$d3shot" "$work/KuvWinGL-$n.TGA" "$tolerance" "$top" || { echo "FAIL: the frames of shot $n differ"; exit 1; }
  n=$((n + 1))
done
[ $n -ge 2 ] || { echo "FAIL: $n frames to compare"; exit 1; }
# the comparison tells a frame of another tick apart
"$tgacmp" "$work/KuvWinD3-0.TGA" "$work/KuvWinGL-$((n - 1)).TGA" "$tolerance" "$top" >/dev/null &&
  { echo "FAIL: the first and the last frame compare as alike"; exit 1; }
echo "ok: the fighting demo replays alike in both programs"
