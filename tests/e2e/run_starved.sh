#!/usr/bin/env bash
# A program's frame of a demo tick is the same at any frame rate: the fighting demo replayed by
# run_fight.sh at ease, then again starved of processor time (the whole run on one processor that
# busy loops share with it, a few frames a second, many ticks a frame), and each tick's frames of the
# two runs compared closely below the sky (the clouds drift and the messages go by the clock).
# Exit 77 (skipped) only when Xvfb or taskset is missing.
#   run_starved.sh PROGRAM mkdata tgacmp fightdemo.txt
set -u
. "$(dirname "$0")/wait.sh"
program="$1"; mkdata="$2"; tgacmp="$3"; expected="$4"
name="$(basename "$program")"

command -v taskset >/dev/null || { echo "taskset is not installed: skipped"; exit 77; }

# Mean difference per channel allowed between one program's two frames of a tick, in the rows below
# the horizon of the demo's shots (row 300 down, as run_demo.sh compares). A settled frame still shows
# the camera's lift within 1/256 unit of its goal: measured 0.4 at most. A fading flash, the demo's
# view some frames behind its camera or the lift farther off moved them by 3.6 to 79.
tolerance=1.5
top=300
# Busy loops beside the run on its processor: each takes as large a share of it as the run. Each
# ends with this script, however it ends.
busy_loops=8

work="$(mktemp -d)"
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

run() { # run DIR [taskset -c CPU]: the demo replayed, its frames kept in DIR
  SHOTS_DIR="$1" "${@:2}" "$(dirname "$0")/run_fight.sh" "$program" "$mkdata" "$tgacmp" "$expected"
}

run "$work/ease" || exit $?
# the first processor this run may use ("pid N's current affinity list: 0-3,6")
cpu="$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')"
[ -n "$cpu" ] || { echo "FAIL: no processor in the run's affinity"; exit 1; }
for _ in $(seq "$busy_loops"); do
  taskset -c "$cpu" sh -c 'while kill -0 "$1" 2>/dev/null; do :; done' busy $$ &
  busy+=("$!")
done
run "$work/starved" taskset -c "$cpu" || exit $?

n=0
for shot in "$work/ease/$name"-*.TGA; do
  "$tgacmp" "$shot" "$work/starved/$name-$n.TGA" "$tolerance" "$top" ||
    { echo "FAIL: $name: the frames of shot $n differ at ease and starved"; exit 1; }
  n=$((n + 1))
done
[ $n -ge 2 ] || { echo "FAIL: $n frames to compare"; exit 1; }
echo "ok: $name shows the same frames of the demo's ticks at ease and starved"
