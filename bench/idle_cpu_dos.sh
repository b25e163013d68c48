#!/usr/bin/env bash
# What a DOS program (KuvMMX, Kuv) costs left idle in a menu, under an Xvfb of its own on the sample
# data: the share of one core that all its threads take together over WINDOW seconds (20 by default)
# of the idle menu, from the 15th second of the program's life on, and each thread's share.
#   menu    the main menu, reached from the titles by the key feed
#   paused  the main menu over a paused campaign mission (a new player, the first mission)
# usage: bench/idle_cpu_dos.sh PROGRAM mkdata menu|paused [RUNS [WINDOW]]
# Prints one line per run ("idle: PROGRAM MODE run N: P % of a core") and each thread's figure. Pin it
# (taskset) to leave the other cores alone; the program's threads inherit the pinning.
set -u
program="$1"; mkdata="$2"; mode="$3"; runs="${4:-1}"; window="${5:-20}"
export LC_ALL=C # the traces hold CP866 bytes
here="$(dirname "$0")"
d3="$program" # the program gamerun.sh's helpers (Xvfb, the trace waits, the screens) look after
. "$here/../tests/e2e/xwait.sh"
. "$here/../tests/e2e/gamerun.sh"
. "$here/threadticks.sh"
ticks="$(getconf CLK_TCK)"

# The keys from the titles (Escape) to the main menu; for a paused mission on to the campaign's
# first mission as a new player "pilot" at the normal difficulty.
write_feed() {
  printf '%s\n' "-1 1" >"$work/feed"
  [ "$mode" = paused ] && printf '%s\n' "0 28" "1 28" "2 25 23 38 24 20 28" "4 28" "6 28" "7 80 28" >>"$work/feed"
}

one_run() {
  local n="$1" began before after total
  rm -rf "$work/data"
  "$mkdata" "$work/data" >/dev/null || fail "mkdata"
  cp "$program" "$work/data/"
  write_feed
  began="$(date +%s)"
  (cd "$work/data" && KUV_TRACE="$trace" KUV_KEYFEED="$work/feed" exec "./$(basename "$program")" \
    >"$work/out-$game_name.txt" 2>&1) &
  game_pid=$!
  window_id="$(wait_window "^K.U.V.\$" "$game_pid")" || fail "no window"
  if [ "$mode" = paused ]; then
    wait_trace "^briefing: " 120
    xdotool windowfocus --sync "$window_id" 2>/dev/null || true
    xdotool key Return
    wait_trace "^state: 5 started" 120
    wait_screen -1 120
    sleep 1
    xdotool key Escape
  fi
  wait_screen 0 120
  # at least three seconds in the menu, and not before the program's 15th second
  sleep 3
  while [ $(($(date +%s) - began)) -lt 15 ]; do sleep 0.2; done
  thread_ticks >"$work/before"
  sleep "$window"
  thread_ticks >"$work/after"
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended while idle"
  total="$(awk -v t="$ticks" -v w="$window" '
    NR == FNR { was[$1] = $3; next }
    { sum += $3 - was[$1] }
    END { printf "%.1f", 100 * sum / t / w }' "$work/before" "$work/after")"
  echo "idle: $(basename "$program") $mode run $n: $total % of a core"
  awk -v t="$ticks" -v w="$window" '
    NR == FNR { was[$1] = $3; next }
    { d = $3 - was[$1]; if (d > 0) printf "  thread %s %s: %.1f %%\n", $1, $2, 100 * d / t / w }' \
    "$work/before" "$work/after"
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
}

for n in $(seq "$runs"); do
  one_run "$n"
done
