#!/usr/bin/env bash
# The test card under Xvfb on the sample data: the video-mode list is built, the VESA 2.0
# 640 x 480 frame-buffer mode is set, the window shows exactly the picture the adapter scans out,
# and a window-manager close ends the program with status 0.
# Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/../../e2e/xwait.sh"
card="$1"; mkdata="$2"; xclose="$3"; xmatch="$4"
title="K.U.V. test card"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; card_pid=""
cleanup() {
  stop_program "$card_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

"$mkdata" "$work/data" >/dev/null || fail "mkdata"

start_xvfb
unset KUV_HEADLESS

(cd "$work/data" && exec "$card" VESA2_640x480 "$work/card.ppm") >"$work/out.txt" 2>&1 &
card_pid=$!
wait_window "^$title\$" "$card_pid" || fail "$waited"
wait_until -p "$card_pid" 120 "the test card to be ready" grep -q "ready" "$work/out.txt" || fail "$waited"
grep -q "^testcard: VESA2_640x480 640x480 ready" "$work/out.txt" || fail "the mode was not set"

# the window shows the next presented picture a moment later
shows_card() { "$xmatch" "$window" "$work/card.ppm" >"$work/match.txt" 2>&1; }
wait_until -p "$card_pid" 60 "the window to show the test card" shows_card ||
  fail "$waited: $(cat "$work/match.txt")"

"$xclose" "$window" || fail "xclose"
wait_until 60 "the test card to end after the close request" gone "$card_pid" || fail "$waited"
wait "$card_pid"; rc=$?; card_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "^testcard: closed" "$work/out.txt" || fail "no closing line"
cat "$work/match.txt"
echo "ok: testcard"
