#!/usr/bin/env bash
# The GL subset demo under Xvfb: its window appears, the rotating scene is drawn into it, the frame
# it read back with glReadPixels is exactly what the window shows (and the same image a headless run
# draws), and a window-manager close ends it with status 0. Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/xwait.sh"
gldemo="$1"; xclose="$2"; xmatch="$3"
title="K.U.V. GL demo"
frames=40

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; demo_pid=""
cleanup() {
  stop_program "$demo_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY "$gldemo" "$frames" "$work/headless.ppm" >"$work/headless.txt" 2>&1 \
  || fail "headless run: $(cat "$work/headless.txt")"

start_xvfb

"$gldemo" "$frames" "$work/window.ppm" >"$work/out.txt" 2>&1 &
demo_pid=$!
wait_window "^$title\$" "$demo_pid" || fail "$waited"

wait_until -p "$demo_pid" 120 "the demo's last frame" grep -q "written to" "$work/out.txt" || fail "$waited"
grep -q "^gldemo: $frames frames, 640x480, written to $work/window.ppm" "$work/out.txt" \
  || fail "the demo did not write its last frame"
cmp -s "$work/window.ppm" "$work/headless.ppm" || fail "frame $frames in the window differs from the headless one"
# the window system may replace the first window when it first shows a frame: look it up again
wait_until -p "$demo_pid" 60 "the window titled '$title' on show" window_named "^$title\$" --onlyvisible ||
  fail "$waited"

# the window thread shows a presented frame on its next turn
shows_frame() { "$xmatch" "$window" "$work/window.ppm" >"$work/match.txt" 2>&1; }
wait_until -p "$demo_pid" 60 "the window to show the read-back frame" shows_frame ||
  fail "$waited: $(cat "$work/match.txt")"
kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before its window was closed"

"$xclose" "$window" || fail "xclose"
wait_until 60 "the demo to end after the close request" gone "$demo_pid" || fail "$waited"
wait "$demo_pid"; rc=$?; demo_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
cat "$work/match.txt"
echo "ok: gldemo"
