#!/usr/bin/env bash
# Keys reach a DOS program (KuvMMX or Kuv) within a second on a starved processor, under Xvfb on the
# sample data with no sound device. After the intro movie the program goes to the video-mode list of
# the picture settings; then the program and its X server go onto two cores, each shared with a busy
# loop, and the run plays 50 rounds: the cursor steps to the other of two modes (the
# X-mode of 360x480 and VESA2's 640x400), Enter sets it, Escape leaves the list right after the mode
# change and Enter comes back to it right after the return to the graphics menu. Each of these keys
# is taken (its "keys:" line in the trace) within a second of its sending, each Enter puts its mode in
# force (its "video:" line) and each Escape or Enter leads to its screen. Exit 77 (skipped) only when
# Xvfb or taskset is missing.
#   run_starvedkeys.sh PROGRAM mkdata xgrab
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"
command -v taskset >/dev/null || { echo "taskset is not installed: skipped"; exit 77; }
. "$(dirname "$0")/dosgamerun.sh"

rounds=50
# The longest a key may take from its sending to the menus' taking it: from xdotool's return, once the
# X server has the key, to the trace's line, which is looked for ten times a second.
limit_ms=1000
# The screens: the options, the graphics menu and its video-mode list.
options=21; graphics=22; modes=23
# From the list's first mode (plain VGA, the player's at the start) down to the X-mode of 360x480,
# the list's last before the VESA2 modes; the next step down is VESA2's 640x400.
to_xmode=10
xmode="video: VGAX_360x480 360x480"
vesa="video: VESA2_640x400 640x400"

# Busy loops beside the run, each ending with this script however it ends.
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
}
trap 'stop_busy; run_cleanup' EXIT

# The two cores the run goes onto: the first two this script may use (one when it has one).
cores="$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2]))')"
[ -n "$cores" ] || fail "no core in the run's affinity"

start
to_screen $options Down Return
to_screen $graphics Return
to_screen $modes Up Return
for _ in $(seq $to_xmode); do press Down; done

for core in ${cores//,/ }; do
  taskset -c "$core" sh -c 'while kill -0 "$1" 2>/dev/null; do :; done' busy $$ &
  busy+=("$!")
done
taskset -apc "$cores" "$game_pid" >/dev/null || fail "cannot pin the program to cores $cores"
taskset -apc "$cores" "$xvfb_pid" >/dev/null || fail "cannot pin the X server to cores $cores"

slowest=0
# take KEY WHAT: sends the key, waits for the menus to take it and checks the time that took.
take() {
  local key="$1" what="$2" n start ms
  n="$(keys_taken)"
  xdotool key "$key"
  now_us; start=$now_us
  wait_until -p "$game_pid" 60 "the menus to take $key $what" keys_beyond "$n" || fail "round $round: $waited"
  now_us; ms=$(((now_us - start) / 1000))
  [ "$ms" -le "$limit_ms" ] ||
    fail "round $round: $key $what was taken after $ms ms (the limit is $limit_ms ms; the slowest before: $slowest ms)"
  [ "$ms" -le "$slowest" ] || slowest=$ms
}
# The video lines in the trace.
modes_set() {
  local n
  n="$(grep -ac "^video: " "$trace" 2>/dev/null)"
  echo "${n:-0}"
}
# Status 0 when the trace has more video lines than N and the last one is LINE.
mode_set() { [ "$(modes_set)" -gt "$1" ] && [ "$(grep -a "^video: " "$trace" | tail -1)" = "$2" ]; }

for round in $(seq $rounds); do
  if [ $((round % 2)) = 1 ]; then step=Down; want="$vesa"; else step=Up; want="$xmode"; fi
  take $step "in the mode list"
  n="$(modes_set)"
  take Return "setting a mode"
  wait_until -p "$game_pid" 60 "'$want' after Enter" mode_set "$n" "$want" || fail "round $round: $waited"
  take Escape "right after the mode change"
  wait_screen $graphics
  take Return "right after the return to the graphics menu"
  wait_screen $modes
done

stop_busy
echo "ok: $(basename "$d3") took every key of $rounds rounds starved on cores $cores within $limit_ms ms (the slowest: $slowest ms)"
