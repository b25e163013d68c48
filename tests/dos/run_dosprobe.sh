#!/usr/bin/env bash
# The DOS drivers in a window under Xvfb: keys typed into the window reach the key block as the
# DOS keyboard handler marks them (plain, E0 and Pause sequences), a mouse click reaches the
# mouse keys, and a window-manager close ends the program with status 0.
# Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/../e2e/xwait.sh"
probe="$1"; xclose="$2"
title="K.U.V. DOS probe"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; probe_pid=""
cleanup() {
  stop_program "$probe_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

start_xvfb
unset KUV_HEADLESS

"$probe" >"$work/out.txt" 2>&1 &
probe_pid=$!
wait_window "^$title\$" "$probe_pid" || fail "$waited"
wait_until -p "$probe_pid" 120 "the probe's drivers" grep -q "dosprobe: ready" "$work/out.txt" || fail "$waited"
focus_window "$window" "$probe_pid" || fail "$waited"

# Sends a key (or a click), then waits a while for its line, and sends it again until the line
# shows: the window system may tell the program of its focus after the first key on a busy
# machine. Each send makes the same line.
sent_and_shown() {
  local line="$1"; shift
  "$@"
  wait_until -p "$probe_pid" 5 "'$line'" grep -qx "$line" "$work/out.txt"
}
send_until() {
  wait_until -p "$probe_pid" 60 "the line '$1'" sent_and_shown "$@" || fail "$waited"
}
send_until "key 30 3" xdotool keydown --window "$window" a       # A held: pressed and held (3)
send_until "key 30 2" xdotool keyup --window "$window" a         # released, the latch kept (2)
send_until "key 72 2" xdotool key --window "$window" Up          # E0 48 / E0 C8: the keypad 8 index
send_until "key 54 2" xdotool key --window "$window" shift+Up    # left Shift reads as right Shift
send_until "key 97 2" xdotool key --window "$window" Pause       # E1 1D 45 E1 9D C5: press and release at once
send_until "key 112 2" xdotool mousemove --window "$window" 300 200 click 1
grep -q "^key 42 " "$work/out.txt" && fail "the left Shift's own index was marked"

"$xclose" "$window" || fail "xclose"
wait_until 60 "the probe to end after the close request" gone "$probe_pid" || fail "$waited"
wait "$probe_pid"; rc=$?; probe_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "^dosprobe: closed after" "$work/out.txt" || fail "no closing line"
tail -1 "$work/out.txt"
echo "ok: dosprobe"
