#!/usr/bin/env bash
# How much processor time a Windows program (KuvWinGL or KuvWinD3) takes when left alone in a menu, under
# Xvfb on the sample data: the main menu reached from the titles, the main menu opened over a campaign
# mission (the paused mission), or the main menu opened over the demo that follows the titles (the
# demo goes on under it). Prints the share of one core that all the program's threads took from
# the 15th to the 35th second of idleness, then the same per thread (the costly ones first).
# usage: bench/idle_cpu_win.sh BUILD_DIR PROGRAM menu|paused|demo [RUNS]
#   e.g. bench/idle_cpu_win.sh build/release KuvWinGL paused 3
# The program runs wherever the caller's affinity lets it (wrap the call in taskset to pin it).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"; program="$2"; screen="$3"; runs="${4:-1}"
from="${IDLE_FROM_S:-15}"; to="${IDLE_TO_S:-35}"

if [ "${IDLE_ONE_RUN:-}" != 1 ]; then
  for n in $(seq "$runs"); do
    echo "== $program $screen, run $n"
    IDLE_ONE_RUN=1 "$0" "$@" || exit 1
  done
  exit 0
fi

d3="$build/programs/$program"; mkdata="$build/tools/mkdata/mkdata"; xgrab="$build/tests/e2e/xgrab"
for f in "$d3" "$mkdata" "$xgrab"; do
  [ -x "$f" ] || { echo "missing $f (build it first)"; exit 1; }
done
case "$program" in
KuvWinGL) game_title="K.U.V. GL" ;;
*) game_title="K.U.V. D3D" ;;
esac
. "$here/../tests/e2e/xwait.sh"
. "$here/../tests/e2e/gamerun.sh"

case "$screen" in
menu) start ;;
paused)
  play_campaign_as_new_player Sng01
  xdotool key Escape
  wait_screen 0
  ;;
demo)
  # the titles wait for no key: the demo follows them
  launch 1
  wait_trace "^state: 4 started"
  xdotool key Escape
  wait_screen 0
  ;;
*) echo "screen is menu, paused or demo"; exit 1 ;;
esac

. "$here/threadticks.sh"
process_ticks() {
  local rest=""
  read -r rest </proc/"$game_pid"/stat 2>/dev/null || fail "the program ended"
  rest="${rest##*) }"
  set -- $rest
  echo $((${12} + ${13}))
}

hz="$(getconf CLK_TCK)"
sleep "$from"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended"
t0="$(process_ticks)"; thread_ticks >"$work/threads.0"; s0="$(date +%s.%N)"
sleep $((to - from))
kill -0 "$game_pid" 2>/dev/null || fail "the program ended"
t1="$(process_ticks)"; thread_ticks >"$work/threads.1"; s1="$(date +%s.%N)"
[ "$(shown)" = 0 ] || fail "the menu did not stay (screen $(shown))"

awk -v a="$t0" -v b="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v what="$program $screen" \
  'BEGIN { printf "%s: %.1f%% of one core (%.1f s over %.1f s)\n", what, 100 * (b - a) / hz / (s1 - s0), (b - a) / hz, s1 - s0 }'
awk -v hz="$hz" -v span="$((to - from))" '
  NR == FNR { before[$1] = $3; next }
  { d = $3 - before[$1]; if (d > 0) printf "  %6.1f%%  %s %s\n", 100 * d / hz / span, $2, $1 }
' "$work/threads.0" "$work/threads.1" | sort -rn
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null
game_pid=""
