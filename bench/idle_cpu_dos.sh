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
. "$(dirname "$0")/../tests/e2e/xwait.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/out.txt" ] && tail -20 "$work/out.txt"
  exit 1
}
start_xvfb
export SDL_AUDIODRIVER=none
trace="$work/data/trace.txt"
ticks="$(getconf CLK_TCK)"

wait_trace() {
  for _ in $(seq 1200); do
    grep -aq "$1" "$trace" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for '$1'"
    sleep 0.1
  done
  fail "no '$1' in the trace"
}
shown() { grep -a "^menu " "$trace" 2>/dev/null | tail -1 | cut -d' ' -f2; }
wait_screen() {
  for _ in $(seq 1200); do
    [ "$(shown)" = "$1" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for screen $1"
    sleep 0.1
  done
  fail "screen $1 did not show (the last was $(shown))"
}

# Each thread's id, name and processor ticks (utime + stime), one a line; the name may hold spaces.
thread_ticks() {
  local f id rest name
  for f in /proc/"$game_pid"/task/*/stat; do
    read -r rest <"$f" 2>/dev/null || continue
    id="${rest%% *}"
    name="${rest#*(}"; name="${name%)*}"
    rest="${rest##*) }"
    # after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    set -- $rest
    echo "$id ${12} ${13} ${name// /_}"
  done
}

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
    >"$work/out.txt" 2>&1) &
  game_pid=$!
  window_id="$(wait_window "^K.U.V.\$" "$game_pid")" || fail "no window"
  if [ "$mode" = paused ]; then
    wait_trace "^briefing: "
    xdotool windowfocus --sync "$window_id" 2>/dev/null || true
    xdotool key Return
    wait_trace "^state: 5 started"
    wait_screen -1
    sleep 1
    xdotool key Escape
  fi
  wait_screen 0
  # at least three seconds in the menu, and not before the program's 15th second
  sleep 3
  while [ $(($(date +%s) - began)) -lt 15 ]; do sleep 0.2; done
  thread_ticks >"$work/before"
  sleep "$window"
  thread_ticks >"$work/after"
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended while idle"
  total="$(awk -v t="$ticks" -v w="$window" '
    NR == FNR { was[$1] = $2 + $3; next }
    { sum += $2 + $3 - was[$1] }
    END { printf "%.1f", 100 * sum / t / w }' "$work/before" "$work/after")"
  echo "idle: $(basename "$program") $mode run $n: $total % of a core"
  awk -v t="$ticks" -v w="$window" '
    NR == FNR { was[$1] = $2 + $3; next }
    { d = $2 + $3 - was[$1]; if (d > 0) printf "  thread %s %s: %.1f %%\n", $1, $4, 100 * d / t / w }' \
    "$work/before" "$work/after"
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
}

for n in $(seq "$runs"); do
  one_run "$n"
done
