#!/usr/bin/env bash
# Without a sound device a program runs silent and says so in one line, and the system sound
# library's own complaints stay off the terminal: SDL's ALSA back end with an ALSA configuration
# whose default device is a card that does not exist (the failure of a machine without a sound
# card, on any machine). Each program runs until it says so and has loaded its first screen, then
# ends on SIGTERM. KuvWinD3 runs without a window (KUV_HEADLESS=1) and without a display; KuvWinGL and
# KuvMMX (which opens no sound without a window) under Xvfb, skipped (exit 77) only when Xvfb is not
# installed.
#   run_nosound.sh mkdata libsfx.so KuvWinD3 KuvWinGL KuvMMX
set -u
. "$(dirname "$0")/xwait.sh"
mkdata="$1"; libsfx="$2"; d3="$3"; gl="$4"; mmx="$5"

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
  exit 1
}

"$mkdata" "$work/game" >/dev/null || fail "mkdata"
cp "$d3" "$gl" "$mmx" "$libsfx" "$work/game/" || fail "copying the programs"
printf 'pcm.!default { type hw card NoSuchCard }\n' >"$work/nocard.conf"

# Status 0 once the output OUT says there is no sound device and the trace TRACE shows a screen.
said_and_loaded() {
  grep -aq "^no sound device (" "$1" && grep -aq "^mission: " "$2" 2>/dev/null
}

# silent PROGRAM: runs it in the game folder and checks what it wrote.
silent() {
  local name="$1" out="$work/out-$1.txt" trace="$work/trace-$1.txt" rc told alsa
  (cd "$work/game" && SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/nocard.conf" KUV_TRACE="$trace" \
    exec "./$name" >"$out" 2>&1) &
  game_pid=$!
  wait_until -p "$game_pid" 120 "$name to say that it has no sound device and to load a screen" \
    said_and_loaded "$out" "$trace" || fail "$waited"
  kill -TERM "$game_pid"
  wait_until 120 "$name to end after SIGTERM" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ "$rc" -eq 0 ] || fail "$name: exit status $rc"
  told="$(grep -ac "no sound device" "$out")"
  alsa="$(grep -ac "ALSA lib" "$out")"
  [ "$told" -eq 1 ] || fail "$name said $told times that it has no sound device"
  [ "$alsa" -eq 0 ] || fail "$name let through $alsa lines of the sound library"
  echo "ok: $name runs silent and says so once"
}

unset DISPLAY WAYLAND_DISPLAY
export KUV_HEADLESS=1
silent "$(basename "$d3")"
unset KUV_HEADLESS
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: the windowed programs skipped"; exit 77; }
start_xvfb
silent "$(basename "$gl")"
silent "$(basename "$mmx")"
