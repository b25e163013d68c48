#!/usr/bin/env bash
# A game folder is made, given its programs and libsfx.so, and copied to a new place (the first
# one removed). Each program is then started through a symbolic link in a second folder, from a
# third folder that holds no data: it finds its data in the folder of its real file (it loads the
# first screen), its single-instance lock lies beside the data and is held while it runs, its
# settings are saved there, and it leaves nothing in the other two folders. A Windows program
# loads the copy of the sound library beside its real file.
# mode "headless": without a window (KUV_HEADLESS=1) and without a display; mode "window": under Xvfb
# (exit 77, skipped, only when Xvfb itself is missing).
#   run_anywhere.sh MODE mkdata libsfx.so PROGRAM...
set -u
. "$(dirname "$0")/xwait.sh"
mode="$1"; mkdata="$2"; libsfx="$3"; shift 3

run_start
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$work"/trace-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

if [ "$mode" = window ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
  start_xvfb
else
  unset DISPLAY WAYLAND_DISPLAY
  export KUV_HEADLESS=1
fi

"$mkdata" "$work/made" >/dev/null || fail "mkdata"
cp "$@" "$libsfx" "$work/made/" || fail "copying the programs"
mkdir "$work/moved" "$work/bin" "$work/here"
cp -r "$work/made" "$work/moved/game" && rm -rf "$work/made" || fail "moving the game folder"
game="$work/moved/game"

# The folder holds only what its programs need of it: its settings and its lock.
leaves_nothing() {
  local folder="$1" kept="$2" extra
  extra="$(ls -A "$folder" | grep -v -x -e "$kept")"
  [ -z "$extra" ] || fail "$name left $extra in $folder"
}

for program in "$@"; do
  name="$(basename "$program")"
  link="$work/bin/kuv-$name"
  ln -s "$game/$name" "$link"
  uses_sfx=0
  case "$name" in KuvWinD3|KuvWinGL) uses_sfx=1 ;; esac

  trace="$work/trace-$name.txt"
  out="$work/out-$name.txt"
  (cd "$work/here" && KUV_TRACE="$trace" exec "$link" >"$out" 2>&1) &
  game_pid=$!
  # the first screen is loaded from the archives: the data was found
  wait_until -p "$game_pid" 120 "$name to load its first screen" grep -saq "^mission: " "$trace" ||
    fail "$waited"
  if [ "$uses_sfx" = 1 ]; then
    grep -q " $game/libsfx\.so\$" "/proc/$game_pid/maps" || fail "$name did not load the libsfx.so beside it"
  fi
  case "$name" in
    KuvWinD3|KuvWinGL)
      [ -f "$game/KUV_WGClass.lock" ] || fail "$name made no lock beside its data"
      flock -n "$game/KUV_WGClass.lock" true && fail "$name does not hold the lock beside its data"
      ;;
  esac
  kill -TERM "$game_pid"
  wait_until 120 "$name to end after SIGTERM" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "$name: exit status $rc"
  [ -f "$game/kuv.cfg" ] || fail "$name did not save kuv.cfg beside its data"
  rm -f "$game/kuv.cfg"
  leaves_nothing "$work/here" ""
  leaves_nothing "$work/bin" "kuv-.*"
  echo "ok: $name found its data through $link"
done
