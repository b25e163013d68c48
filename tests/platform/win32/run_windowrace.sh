#!/usr/bin/env bash
# The window thread destroying and replacing its window while other threads wake it, under Xvfb
# (windowrace does the work and checks it). Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/../../e2e/xwait.sh"
windowrace="$1"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

start_xvfb
# under LeakSanitizer (the sanitizer tree runs this too) the window system's own keepsakes are not ours
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/system-leaks.supp"
"$windowrace" >"$work/out.txt" 2>&1; rc=$?
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "^windowrace: 200 windows closed and replaced" "$work/out.txt" || fail "the run did not finish"
cat "$work/out.txt"
