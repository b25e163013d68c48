#!/usr/bin/env bash
# The machine's window wait under Xvfb: an idle wait sleeps on the window system (also while it
# watches a device's descriptor), input already in SDL's queue or the X library's ends a long wait at
# once, input on that descriptor ends a long wait, and a window-manager close sent during a long wait
# ends it (hostwait checks them all).
# Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/../../e2e/xwait.sh"
hostwait="$1"; xclose="$2"
title="K.U.V. host wait"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; wait_pid=""
cleanup() {
  stop_program "$wait_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

start_xvfb
"$hostwait" >"$work/out.txt" 2>&1 &
wait_pid=$!
wait_window "^$title\$" "$wait_pid" || fail "$waited"
focus_window "$window" "$wait_pid" || fail "$waited"
wait_until -p "$wait_pid" 120 "the long wait to start" grep -q "^hostwait: waiting" "$work/out.txt" ||
  fail "$waited"
"$xclose" "$window" || fail "xclose"
wait "$wait_pid"; rc=$?; wait_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "^hostwait: the device's input ended the wait" "$work/out.txt" || fail "no device line"
grep -q "^hostwait: quit after" "$work/out.txt" || fail "no quit line"
cat "$work/out.txt"
echo "ok: hostwait"
