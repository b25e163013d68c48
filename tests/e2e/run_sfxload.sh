#!/usr/bin/env bash
# A Windows program takes no library but libsfx.so from its own folder, and that one only when no
# other user could have put or changed it there. A copy of the program in a fresh game folder, with
# libsfx.so beside it and a library planted there under the names of two system libraries it needs
# (libz.so.1, libSDL2-2.0.so.0; the planted one leaves a mark when it is loaded), starts, draws the
# main menu and quits in order: the libsfx.so beside it is the one it loaded, and the planted
# library never ran. The program ends at once with status 1 and one line that names libsfx.so and
# says why, and the planted library's code never runs, when libsfx.so beside it is missing, may be
# written by its group or others, is another user's (in a shared sticky folder, as a file or a
# link; as root only), is not a library, or lacks an export. A program of another user's loads his
# libsfx.so and root's, and no third user's (as root only). The program carries no run path.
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
mv "$work/data/libsfx.so" "$work/libsfx.so" || fail "taking libsfx.so away"

# refused WHAT PATTERN [ARGUMENT...]: the program with WHAT as libsfx.so beside it ends at once with
# status 1 and one line about libsfx.so that matches the pattern; with KUV_PLANTED_MARK set, no
# planted library ran.
refused() {
  local what="$1" pattern="$2" out="$work/out-refused.txt" rc lines
  (cd "$work/data" && exec "./$game_name" "${@:3}" >"$out" 2>&1) &
  game_pid=$!
  wait_until 120 "$game_name to end with $what as libsfx.so" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ -n "${KUV_PLANTED_MARK:-}" ] && [ -e "$marks" ] && fail "with $what as libsfx.so the planted library ran"
  [ "$rc" -eq 1 ] || fail "$game_name with $what as libsfx.so: exit status $rc, not 1"
  lines="$(grep -c "^libsfx\.so: " "$out")"
  [ "$lines" -eq 1 ] || fail "$game_name with $what as libsfx.so said $lines lines about it"
  grep -q "^libsfx\.so: $pattern" "$out" || fail "$game_name with $what as libsfx.so: $(cat "$out")"
  echo "ok: $game_name refuses $what as libsfx.so: $(grep "^libsfx\.so: " "$out")"
}
# accepted WHAT: the program with WHAT as libsfx.so beside it binds it and prints its usage (-Help):
# status 0, and no line about libsfx.so.
accepted() {
  local what="$1" out="$work/out-accepted.txt" rc
  (cd "$work/data" && exec "./$game_name" -Help >"$out" 2>&1) &
  game_pid=$!
  wait_until 120 "$game_name to print its usage with $what" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ "$rc" -eq 0 ] || fail "$game_name with $what: exit status $rc, not 0: $(cat "$out")"
  grep -q "^libsfx\.so: " "$out" && fail "$game_name with $what: $(grep "^libsfx\.so: " "$out")"
  echo "ok: $game_name loads $what"
}
lib="$work/data/libsfx\.so"
cannot="$lib is not a library the program can load"

# No other place is tried: without libsfx.so beside it the program does not start.
refused "nothing" "not found beside the program ($work/data); the game does not start"

# A library its group or others may write: whoever may could put his code there.
for mode in 664 646 620; do
  cp "$planted" "$work/data/libsfx.so" && chmod "$mode" "$work/data/libsfx.so" || fail "planting"
  refused "a library of mode $mode" "$cannot (writable by others than its owner (mode 0$mode))"
  rm "$work/data/libsfx.so"
done

# Another user's, added to the game folder lying shared as a sticky folder, as a file or as a link
# to his file, or the player's own link to his file: refused whatever its permissions (the system
# may itself refuse to follow his link in a sticky folder).
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: another user's libsfx.so (only root can act as another user here)"
elif ! other="$(id -u nobody 2>/dev/null)"; then
  echo "skipped: another user's libsfx.so (no user nobody)"
else
  as_other() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
  chmod 755 "$work" && chmod 1777 "$work/data" || fail "sharing the game folder"
  mkdir "$work/other" && chown nobody "$work/other" && cp "$planted" "$work/other.so" &&
    chmod 644 "$work/other.so" || fail "the other user's folder"
  owned="owned by user $other, neither the program file's owner (user $(stat -c %u "$work/data/$game_name")) nor root"
  as_other cp "$work/other.so" "$work/data/libsfx.so" || fail "planting as nobody"
  refused "another user's file" "$cannot ($owned)"
  as_other rm "$work/data/libsfx.so" || fail "removing the other user's file"
  as_other cp "$work/other.so" "$work/other/planted.so" &&
    as_other ln -s "$work/other/planted.so" "$work/data/libsfx.so" || fail "linking as nobody"
  refused "another user's link to his file" "$cannot (\($owned\|Permission denied\))"
  as_other rm "$work/data/libsfx.so" || fail "removing the other user's link"
  # a link of the player's own to the other user's file: his file is judged
  ln -s "$work/other/planted.so" "$work/data/libsfx.so" || fail "linking"
  refused "a link to another user's file" "$cannot ($owned)"
  rm "$work/data/libsfx.so"
  chmod 755 "$work/data" && chmod 700 "$work"

  # A program of another user's (nobody's), run by root: his library and root's are loaded, a third
  # user's is not. The usage (-Help) is printed once the library is bound, before anything else.
  chown nobody "$work/data/$game_name" || fail "giving the program to nobody"
  refused "nothing, asked for the usage," "not found beside the program" -Help
  cp "$work/libsfx.so" "$work/data/libsfx.so" || fail "copying libsfx.so"
  accepted "root's libsfx.so"
  chown nobody "$work/data/libsfx.so" || fail "giving libsfx.so to nobody"
  accepted "the program's owner's libsfx.so"
  chown daemon "$work/data/libsfx.so" || fail "giving libsfx.so to daemon"
  refused "a third user's library" \
    "$cannot (owned by user $(id -u daemon), neither the program file's owner (user $other) nor root)"
  rm "$work/data/libsfx.so"
  chown root "$work/data/$game_name" || fail "giving the program back to root"
fi

echo "not a library" >"$work/data/libsfx.so"
refused "a text file" "$cannot"
# the library without the exports runs its own code when it is opened, as the folder's libsfx.so may
cp "$planted" "$work/data/libsfx.so"
unset KUV_PLANTED_MARK
refused "a library without the exports" "$lib lacks the export Sound_Startup"

readelf -d "$d3" | grep -E '\((RUNPATH|RPATH)\)' && fail "$game_name carries a run path"
readelf -d "$d3" | grep -q 'NEEDED.*\[libsfx\.so\]' && fail "$game_name links libsfx.so"
echo "ok: $game_name carries no run path and binds libsfx.so at start"
