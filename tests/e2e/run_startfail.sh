#!/usr/bin/env bash
# A program that cannot start says why in one line on its error output and ends with status 1, so that
# a script or a launcher does not take it for a game that ran; without a display it ends so before it
# writes anything, leaving the game folder as it was (the names, sizes, times and contents of its
# files and of the folder itself). Each of the four programs without a display (neither DISPLAY nor
# WAYLAND_DISPLAY set) and with an X display that does not answer; KuvWinD3 and Kuv with a Wayland
# display that does not answer; KuvWinGL asked to run without a window, which leaves it no rendering
# context. Asked to run without a window (KUV_HEADLESS=1), KuvWinD3 and KuvMMX start on a display that
# does not answer without asking it and end in order on SIGTERM; KuvWinD3 says which -THREADS value it
# does not take, KuvWinGL, which has no drawing threads to set, takes the option as any option it
# does not know.
#   run_startfail.sh mkdata KuvWinD3 KuvWinGL KuvMMX Kuv
set -u
. "$(dirname "$0")/wait.sh"
mkdata="$1"; shift
programs=("$@")

run_start
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-* "$work"/err-*; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

data="$work/data"
"$mkdata" "$data" >/dev/null || fail "mkdata"
for program in "${programs[@]}"; do
  ln -s "$program" "$data/" || fail "link $program"
done

# An X display number no server has: no socket and no lock of it. Far above the numbers Xvfb
# -displayfd picks for the tests beside this one, which start from the lowest free one.
dead_x=""
for n in $(seq 937 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    dead_x=":$n"
    break
  fi
done
[ -n "$dead_x" ] || fail "no free X display number from 937 to 999"
dead_wayland="kuv-no-display-$$"

# The folder as it stands: every entry's kind, mode, size, time and name, and every file's contents.
folder_state() {
  (cd "$data" && find . -printf '%y %m %s %T@ %p\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# runs NAME [VARIABLE=VALUE...] [-- OPTION...]: starts the program in the data folder with none of the
# caller's display variables or KUV_HEADLESS, only those given; out-NAME and err-NAME take its outputs.
# Sets game_pid.
runs() {
  local name="$1" env=() options=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; options=("$@"); }
  (cd "$data" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u KUV_HEADLESS SDL_AUDIODRIVER=dummy "${env[@]}" \
    "./$name" "${options[@]}" >"$work/out-$name" 2>"$work/err-$name") &
  game_pid=$!
}

# start_fails WHAT NAME PATTERN [VARIABLE=VALUE...] [-- OPTION...]: the program ends with status 1,
# its error output is one line matching the pattern (an extended regular expression, the whole line),
# it loaded nothing, and the folder is as it was.
start_fails() {
  local what="$1" name="$2" pattern="$3" before rc
  shift 3
  before="$(folder_state)"
  runs "$name" "$@"
  wait_until 60 "$name ($what) to end" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ "$rc" = 1 ] || fail "$name ($what): exit status $rc, not 1"
  [ "$(wc -l <"$work/err-$name")" = 1 ] && grep -Eqx "$pattern" "$work/err-$name" ||
    fail "$name ($what): its error output is not the one line '$pattern'"
  grep -q "Game loading" "$work/out-$name" && fail "$name ($what) started loading"
  [ "$(folder_state)" = "$before" ] || fail "$name ($what) changed the game folder"
  echo "$name ($what): $(cat "$work/err-$name")"
}

not_started='; the game does not start'
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  start_fails "no display" "$name" "no display: neither DISPLAY nor WAYLAND_DISPLAY names one$not_started"
  start_fails "display $dead_x" "$name" "no display: the X display \"$dead_x\" does not answer \(.*\)$not_started" \
    DISPLAY="$dead_x"
done
# the Wayland display's name is looked for in a folder of the run's, where nothing answers; without
# that folder (empty) it cannot be looked for at all
mkdir -m 700 "$work/runtime"
for name in KuvWinD3 Kuv; do
  start_fails "Wayland display $dead_wayland" "$name" \
    "no display: the Wayland display \"$dead_wayland\" does not answer \(.*\)$not_started" \
    WAYLAND_DISPLAY="$dead_wayland" XDG_RUNTIME_DIR="$work/runtime"
done
start_fails "Wayland display $dead_wayland, no XDG_RUNTIME_DIR" KuvMMX \
  "no display: the Wayland display \"$dead_wayland\" cannot be found without XDG_RUNTIME_DIR$not_started" \
  WAYLAND_DISPLAY="$dead_wayland" XDG_RUNTIME_DIR=

# KuvWinGL without a window has no rendering context: status 1 with the game's message, and nothing
# said of -THREADS, which it does not read.
runs KuvWinGL KUV_HEADLESS=1 DISPLAY="$dead_x" -- -THREADS x
wait_until 60 "KuvWinGL (without a window) to end" gone "$game_pid" || fail "$waited"
wait "$game_pid"; rc=$?; game_pid=""
[ "$rc" = 1 ] || fail "KuvWinGL without a window: exit status $rc, not 1"
[ "$(cat "$work/err-KuvWinGL")" = "K.U.V. Error: 3D hardware NOT found." ] ||
  fail "KuvWinGL without a window: its error output is not the one line of the missing context"
echo "KuvWinGL (without a window): $(cat "$work/err-KuvWinGL")"

# Asked to run without a window, the programs start where no display answers, and end in order.
headless_runs() {
  local name="$1" rc
  shift
  runs "$name" KUV_HEADLESS=1 DISPLAY="$dead_x" "$@"
  wait_until -p "$game_pid" 120 "$name (without a window) to start loading" grep -q "Game loading" \
    "$work/out-$name" || fail "$waited"
  ended_in_order TERM "$game_pid" "$work/out-$name" "$name (without a window)" || fail "$waited"
  game_pid=""
  grep -q "display" "$work/err-$name" && fail "$name (without a window) spoke of a display"
  echo "$name (without a window): started and ended in order"
}
headless_runs KuvMMX
headless_runs KuvWinD3 -- -THREADS x
[ "$(grep -c "THREADS" "$work/err-KuvWinD3")" = 1 ] &&
  grep -qxF -- '-THREADS: "x" is not a whole number, not taken' "$work/err-KuvWinD3" ||
  fail "KuvWinD3 did not say once that it does not take -THREADS x"
echo "ok: startfail"
