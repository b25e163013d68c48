#!/usr/bin/env bash
# The renderer in both programs, under Xvfb on the sample data: after the title pictures each one
# plays a demo of a sample mission, loaded through the game's own mission loading; once the demo
# runs, the screenshot key (F12) writes KUV10000.TGA beside the program, a frame of the landscape
# that is neither black nor flat. The two programs' frames differ in time, so they are not compared
# here: test_landframes compares the renderer through the subset and through Mesa frame by frame.
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; gl="$2"; mkdata="$3"; xgrab="$4"; xclose="$5"; tgacmp="$6"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

run_start
fail() { echo "FAIL: $*"; for f in "$work"/out-*.txt "$work"/data/trace.txt; do echo "--- $f"; tail -40 "$f"; done; exit 1; }

start_xvfb

"$mkdata" "$work/data" >/dev/null || fail "mkdata"

# Runs a program until its demo mission is loaded and drawn, takes a screenshot with F12, closes it;
# the screenshot goes to $2.
shoot() {
  local program="$1" out="$2" title="$3" name window trace="$work/data/trace.txt"
  name="$(basename "$program")"
  place_program "$program" "$work/data"
  rm -f "$work"/data/KUV1*.TGA "$trace"
  (cd "$work/data" && KUV_TRACE="$trace" exec "./$name" >"$work/out-$name.txt" 2>&1) &
  game_pid=$!
  wait_window "$title" "$game_pid" || fail "$waited"
  focus_window "$window" "$game_pid" || fail "$waited"
  # the titles take a few seconds each; then the demo state loads its mission and starts (a key
  # from before the start does not count); a key waits for the state's first frame, which is drawn
  # before it is shot
  wait_until -p "$game_pid" 120 "$name's demo to start" grep -sq "^state: 4 started" "$trace" || fail "$waited"
  grep -q "^mission: .* loaded in state 4" "$trace" 2>/dev/null || fail "$name: no demo mission was loaded"
  xdotool key F12
  wait_until -p "$game_pid" 120 "$name's screenshot" grep -sq "^screenshot: taken" "$trace" || fail "$waited"
  [ -s "$work/data/KUV10000.TGA" ] || fail "$name wrote no screenshot"
  cp "$work/data/KUV10000.TGA" "$out"
  "$xclose" "$window" || fail "xclose"
  wait_until 120 "$name to end after the close request" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "$name exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/out-$name.txt" || fail "$name: no orderly shut-down"
}

shoot "$d3" "$work/d3.tga" "K.U.V. D3D"
"$tgacmp" "$work/d3.tga" || fail "KuvWinD3's screenshot"
shoot "$gl" "$work/gl.tga" "K.U.V. GL"
"$tgacmp" "$work/gl.tga" || fail "KuvWinGL's screenshot"
echo "ok: demo screenshots"
