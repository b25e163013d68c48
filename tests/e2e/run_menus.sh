#!/usr/bin/env bash
# The menus as a player walks them, under Xvfb on the sample data: both Windows programs show the
# same main menu; in KuvWinD3 a new player is created by typing a name, the game-type screen is
# reached, and Escape back to the main menu and its exit item quit the program, which keeps the
# player in users.dat. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; gl="$2"; mkdata="$3"; xgrab="$4"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/out-*.txt; do echo "--- $f"; cat "$f"; done; exit 1; }

start_xvfb

# The titles, then Escape to the menus (xwait.sh).
to_menus() {
  local trace="$1" why
  for _ in $(seq 100); do grep -q "^mission: titles" "$trace" 2>/dev/null && break; sleep 0.1; done
  grep -q "^mission: titles" "$trace" 2>/dev/null || fail "no title screens"
  why="$(escape_titles "$trace")" || fail "$why"
}

# Starts a program in a fresh copy of the sample data and goes to the menus; sets game_pid and window.
start() {
  local program="$1" title="$2" name
  name="$(basename "$program")"
  rm -rf "$work/data"
  "$mkdata" "$work/data" >/dev/null || fail "mkdata"
  cp "$program" "$work/data/"
  (cd "$work/data" && KUV_TRACE="$work/data/trace.txt" exec "./$name" >"$work/out-$name.txt" 2>&1) &
  game_pid=$!
  window="$(wait_window "$title")"
  [ -n "$window" ] || fail "no window titled $title"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  to_menus "$work/data/trace.txt"
}

# Waits until the window shows more than a flat colour, then saves it.
grab() {
  local out="$1"
  for _ in $(seq 100); do
    "$xgrab" "$window" "$out" && "$xgrab" -compare "$out" "$out" 0 >/dev/null && return 0
    sleep 0.1
  done
  fail "the window shows nothing for $out"
}

# The screen the trace showed last.
shown() { grep "^menu " "$work/data/trace.txt" 2>/dev/null | tail -1 | cut -d' ' -f2; }

# Presses keys until the trace shows the screen: a screen being set up clears the keys that arrive
# meanwhile, so a key can be lost right after the screen before it opened.
until_screen() {
  local screen="$1"; shift
  for _ in 1 2 3; do
    keys "$@"
    for _ in $(seq 30); do [ "$(shown)" = "$screen" ] && return 0; sleep 0.1; done
  done
  fail "keys $* did not lead to screen $screen"
}

# Quits through the main menu: once it is set up, Up to its last item and Enter open the quit
# screen; once that is set up, Up and Enter choose "yes".
quit_menu() {
  for _ in $(seq 30); do [ "$(shown)" = 0 ] && break; sleep 0.1; done
  [ "$(shown)" = 0 ] || fail "not at the main menu before quitting"
  sleep 0.5
  keys Up Return
  for _ in $(seq 30); do [ "$(shown)" = 42 ] && break; sleep 0.1; done
  [ "$(shown)" = 42 ] || fail "Up and Enter did not open the quit screen"
  sleep 0.5
  keys Up Return
}

# The main menu's pulsing cursor bar on its first item.
cursor="16 40 200 30"

# Sends keys, one frame apart at least: the menus take the last of the keys pressed within one frame,
# and a frame of the software renderer on a busy machine can take well over 100 ms.
keys() {
  xdotool key --delay 300 "$@"
  sleep 0.4
}

# Waits for the program to end; it must end with status 0 after an orderly shut-down.
ended() {
  local name="$1"
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$name did not end after the quit menu"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "$name exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/out-$name.txt" || fail "$name: no orderly shut-down"
}

# KuvWinD3: the main menu, a new player, the game-type screen, back out and quit.
start "$d3" "K.U.V. D3D"
sleep 1
grab "$work/main-d3.ppm"
keys Return
grab "$work/list.ppm"
"$xgrab" -compare "$work/main-d3.ppm" "$work/list.ppm" 0.5 >/dev/null && fail "Enter did not open the player list"
# the name's screen clears the keys that arrive while it is set up: type once it is shown
until_screen 2 Return
sleep 0.5
for c in t e s t e r; do keys "$c"; done
keys Return
grab "$work/game.ppm"
"$xgrab" -compare "$work/list.ppm" "$work/game.ppm" 0.5 >/dev/null && fail "the name did not lead to the game screen"
keys Escape Escape
grab "$work/back.ppm"
"$xgrab" -compare "$work/main-d3.ppm" "$work/back.ppm" 0.05 $cursor || fail "Escape twice did not lead back to the main menu"
quit_menu
ended KuvWinD3
head -c 7 "$work/data/users.dat" | cmp -s - <(printf 'tester\0') || fail "users.dat does not hold the new player"
cmp -s "$work/data/lastuser.dat" <(printf '\0\0\0\0') || fail "lastuser.dat does not name slot 0"

# KuvWinGL shows the same main menu (within blending tolerance) and quits through it as well.
start "$gl" "K.U.V. GL"
sleep 1
grab "$work/main-gl.ppm"
# the menus lie over the scaled static picture, which the two renderers filter differently
"$xgrab" -compare "$work/main-d3.ppm" "$work/main-gl.ppm" 3.0 $cursor || fail "the two programs' main menus differ"
quit_menu
ended KuvWinGL
echo "ok: menus"
