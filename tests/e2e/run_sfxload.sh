#!/usr/bin/env bash
# A Windows program takes no library but libsfx.so from its own folder. A copy of the program in a
# fresh game folder, with libsfx.so beside it and a library planted there under the names of two
# system libraries it needs (libz.so.1, libSDL2-2.0.so.0; the planted one leaves a mark when it is
# loaded), starts, draws the main menu and quits in order: the libsfx.so beside it is the one it
# loaded, and the planted library never ran. Without libsfx.so beside it the copy plays with the
# build tree's. A libsfx.so there that is not a library, or lacks an export, ends the program at
# once with status 1 and one line that says so. The program carries no run path.
#   run_sfxload.sh PROGRAM mkdata xgrab libsfx.so planted.so TITLE
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; libsfx="$4"; planted="$5"; game_title="$6"
. "$(dirname "$0")/gamerun.sh"

marks="$work/planted-marks.txt"
fail() {
  [ -s "$marks" ] && { echo "FAIL: a planted library ran:"; cat "$marks"; }
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$trace"; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
  exit 1
}

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
cp "$d3" "$libsfx" "$work/data/" || fail "copying the program and libsfx.so"
cp "$planted" "$work/data/libz.so.1" && cp "$planted" "$work/data/libSDL2-2.0.so.0" || fail "planting"
export KUV_PLANTED_MARK="$marks"

# Status 0 when the running program has mapped the libsfx.so at the path.
mapped() { grep -q " $1\$" "/proc/$game_pid/maps"; }

# Beside the planted libraries: the menu drawn with the libsfx.so beside the program, nothing planted run.
start
grab "$work/menu.ppm"
mapped "$work/data/libsfx.so" || fail "$game_name did not load the libsfx.so beside it: $(grep sfx "/proc/$game_pid/maps")"
[ -e "$marks" ] && fail "the planted library ran"
quit_from_menus
[ -e "$marks" ] && fail "the planted library ran"
echo "ok: $game_name took libsfx.so from its folder and no planted library"

# Without libsfx.so beside it: the build tree's.
rm "$work/data/libsfx.so"
start
built="$(realpath "$libsfx")"
mapped "$built" || fail "$game_name did not load the build tree's $built: $(grep sfx "/proc/$game_pid/maps")"
quit_from_menus
[ -e "$marks" ] && fail "the planted library ran"
echo "ok: $game_name alone took the build tree's libsfx.so"

# refused WHAT PATTERN: the program with WHAT as libsfx.so beside it ends at once with status 1 and
# one line about libsfx.so that matches the pattern.
refused() {
  local what="$1" pattern="$2" out="$work/out-refused.txt" rc lines
  (cd "$work/data" && exec "./$game_name" >"$out" 2>&1) &
  game_pid=$!
  wait_until 120 "$game_name to end with $what as libsfx.so" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ "$rc" -eq 1 ] || fail "$game_name with $what as libsfx.so: exit status $rc, not 1"
  lines="$(grep -c "^libsfx\.so: " "$out")"
  [ "$lines" -eq 1 ] || fail "$game_name with $what as libsfx.so said $lines lines about it"
  grep -q "^libsfx\.so: $pattern" "$out" || fail "$game_name with $what as libsfx.so: $(cat "$out")"
  echo "ok: $game_name refuses $what as libsfx.so: $(grep "^libsfx\.so: " "$out")"
}
echo "not a library" >"$work/data/libsfx.so"
refused "a text file" "$work/data/libsfx\.so is not a library the program can load"
# the library without the exports runs its own code when it is opened, as the folder's libsfx.so may
cp "$planted" "$work/data/libsfx.so"
unset KUV_PLANTED_MARK
refused "a library without the exports" "$work/data/libsfx\.so lacks the export Sound_Startup"

readelf -d "$d3" | grep -E '\((RUNPATH|RPATH)\)' && fail "$game_name carries a run path"
readelf -d "$d3" | grep -q 'NEEDED.*\[libsfx\.so\]' && fail "$game_name links libsfx.so"
echo "ok: $game_name carries no run path and binds libsfx.so at start"
