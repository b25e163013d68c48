#!/usr/bin/env bash
# The sample missions' frames through Mesa's llvmpipe under Xvfb, against the golden pictures of
# the GL subset (within the program's tolerance). Exit 77 (skipped) only when Xvfb is missing.
set -u
program="$1"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.txt")"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
LP_NUM_THREADS=1 GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1 "$program"
