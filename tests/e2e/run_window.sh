#!/usr/bin/env bash
# A game program on the sample data under Xvfb: its window appears, keys sent with xdotool
# reach the input marks (Print Screen as its own key, which takes a screenshot, the keypad's * as
# the keypad's), a second start is refused, and a window-manager close makes it
# save its configuration and exit 0. It is asked for a window 512 wide: KuvWinGL opens 512x384,
# KuvWinD3 the nearest of its display modes, 640x480, and says that it is not the one asked for.
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"; mkdata="$2"; xclose="$3"; title="$4"; check_gl="$5"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

run_start
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; echo "--- trace"; cat "$work/data/trace.txt" 2>/dev/null; exit 1; }

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
place_program "$program" "$work/data"
name="$(basename "$program")"

start_xvfb

# The titles, then Escape to the menus (xwait.sh).
to_menus() {
  local trace="$1"
  wait_until -p "$game_pid" 120 "the title screens" grep -sq "^mission: titles" "$trace" || fail "$waited"
  escape_titles "$trace" "$game_pid" || fail "$waited"
}

cd "$work/data"
"./$name" -help >"$work/help.txt" 2>&1 || fail "-help exit status"
grep -q -- "-Join <address> <port#>" "$work/help.txt" || fail "-help printed no usage"

KUV_TRACE="$work/data/trace.txt" KUV_KEY_WAIT_MS=60000 "./$name" -window 512 >"$work/out.txt" 2>&1 &
game_pid=$!
wait_window "$title" "$game_pid" || fail "$waited"

# the window opened, and the line that says it is not the one asked for (KuvWinD3's only)
wait_until -p "$game_pid" 60 "the window's size in the trace" grep -sq "^window: " "$work/data/trace.txt" ||
  fail "$waited"
note="-window: opened 640x480 at 16 bits, not the width 512 asked"
if [ "$check_gl" = 1 ]; then
  grep -q "^window: 512x384 at " "$work/data/trace.txt" || fail "the GL window is not the 512x384 asked"
  grep -q -- "-window: opened" "$work/out.txt" && fail "the GL window said it is not the one asked"
else
  grep -q "^window: 640x480 at 16 bits" "$work/data/trace.txt" || fail "the Direct3D window is not 640x480"
  grep -qxF -- "$note" "$work/out.txt" || fail "no line saying the window is not the one asked"
fi

# the window system's keys become the game's key codes: Up is 72 (an extended key),
# A is 30, both Shift keys are 54, the keypad's * is 55, Print Screen (the extended twin of the
# keypad's *) is 125 and takes a screenshot, Escape is 1
focus_window "$window" "$game_pid" || fail "$waited"
to_menus "$work/data/trace.txt"
xdotool key --delay 50 Up a Shift_L Shift_R KP_Multiply Print Escape
for key in 72 30 54 55 125 1; do
  wait_until -p "$game_pid" 60 "key $key at the input marks" grep -sq "^key $key down" "$work/data/trace.txt" ||
    fail "$waited"
done
grep -q "^key 42 " "$work/data/trace.txt" && fail "left Shift was not folded into 54"
wait_until -p "$game_pid" 60 "Print Screen's screenshot" grep -sq "^screenshot: taken" "$work/data/trace.txt" ||
  fail "$waited"
[ -s KUV10000.TGA ] || fail "Print Screen wrote no KUV10000.TGA"
# the mouse: its left button is key 112 (read from the mouse device every frame in the menus)
xdotool mousemove --window "$window" 100 100 click 1
wait_until -p "$game_pid" 60 "the mouse button at the input marks" grep -sq "^key 112 down" "$work/data/trace.txt" ||
  fail "$waited"

if [ "$check_gl" = 1 ]; then
  grep -q "^GL vendor: .*Mesa" "$work/data/trace.txt" || fail "the GL context is not Mesa's"
else
  # the Direct3D build draws through its own GL subset: the system's GL is never loaded
  grep -qE "/lib(GL|GLX|EGL|OpenGL)[^/]*\.so" "/proc/$game_pid/maps" && fail "the system's OpenGL is loaded"
fi

second="$("./$name" 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "second start exit status $rc"
echo "$second" | grep -q "Only one instance allowed" || fail "second start was not refused: $second"

"$xclose" "$window" || fail "xclose"
wait_until 120 "the program to end after the close request" gone "$game_pid" || fail "$waited"
wait "$game_pid"; rc=$?; game_pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
grep -q "Thank you for playing K.U.V." "$work/out.txt" || fail "no orderly shut-down"
shots="$(grep -c "^screenshot: taken" "$work/data/trace.txt")"
[ "$shots" = 1 ] || fail "$shots screenshots, not Print Screen's one: the keypad's * took one"
[ -f kuv.cfg ] || fail "the configuration was not saved"
echo "ok: $name"
