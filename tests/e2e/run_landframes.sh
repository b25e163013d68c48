#!/usr/bin/env bash
# The sample missions' frames through Mesa's llvmpipe under Xvfb, against the golden pictures of
# the GL subset (within the program's tolerance). Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
start_xvfb 640x480x24
LP_NUM_THREADS=1 GALLIUM_DRIVER=llvmpipe LIBGL_ALWAYS_SOFTWARE=1 "$program"
