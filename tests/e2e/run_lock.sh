#!/usr/bin/env bash
# Two copies of the game on one data folder, without a window (KUV_HEADLESS=1): for each pair of
# programs the first is started and holds the lock beside the data; the second, started meanwhile,
# says "Only one instance allowed" and ends (status 0) before it loads anything or touches the
# players' files; the first goes on, ends in order on SIGTERM and leaves the lock free for the next
# pair. Two copies on one folder would each write their own players' list over the other's.
#   run_lock.sh [-held-through KIND] mkdata FIRST SECOND [FIRST SECOND ...]
# KIND is what stands in the lock's place before the first copy starts; the copies' user may not
# write it, and the first holds the lock through it all the same:
#   folder    a folder of the lock's name
#   readonly  a lock file another user left, which the copies' user may read only: run as root, the
#             lock file is root's and the copies run as nobody (exit 77, skipped, when they cannot)
# Without it the first copy makes the lock file.
set -u
. "$(dirname "$0")/wait.sh"
held_through=""
if [ "${1:-}" = -held-through ]; then held_through="$2"; shift 2; fi
mkdata="$1"; shift

work="$(mktemp -d)"
first_pid=""; second_pid=""
cleanup() {
  [ -n "$first_pid" ] && kill -KILL "$first_pid" 2>/dev/null
  [ -n "$second_pid" ] && kill -KILL "$second_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

unset DISPLAY WAYLAND_DISPLAY
export KUV_HEADLESS=1
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
lock="KUV_WGClass.lock"
as_user=() # how the copies are started: as the run's user, or as nobody
case "$held_through" in
  "") ;;
  folder) mkdir "$work/data/$lock" ;;
  readonly)
    if [ "$(id -u)" = 0 ]; then
      { command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; } ||
        { echo "run as root without setpriv or the user nobody: skipped"; exit 77; }
      chmod 755 "$work"
      chown -R nobody: "$work/data"
      as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    fi
    : >"$work/data/$lock"
    chmod 444 "$work/data/$lock"
    ;;
  *) fail "unknown -held-through $held_through" ;;
esac
for program in "$@"; do
  [ -e "$work/data/$(basename "$program")" ] || ln -s "$program" "$work/data/$(basename "$program")"
done
cd "$work/data"

# The players' files and the settings, as they are now.
players_files() {
  md5sum users.dat user*.cfg lastuser.dat kuv.cfg 2>/dev/null
}

# Waits for a program to end; fails naming what it waited for.
wait_end() {
  wait_until 120 "$2 to end" gone "$1" || fail "$waited"
}
# Status 0 once the program that wrote OUT has started loading (it takes the lock before).
loading() {
  grep -q "Game loading" "$1"
}

while [ $# -ge 2 ]; do
  first="$(basename "$1")"; second="$(basename "$2")"; shift 2
  pair="$first then $second"
  "${as_user[@]}" ./"$first" >"$work/out-first-$first.txt" 2>&1 &
  first_pid=$!
  wait_until -p "$first_pid" 120 "$pair: $first to start loading" loading "$work/out-first-$first.txt" ||
    fail "$waited"
  flock -n "$lock" true && fail "$pair: $first started loading without holding the lock beside the data"

  before="$(players_files)"
  "${as_user[@]}" ./"$second" >"$work/out-second-$second.txt" 2>&1 &
  second_pid=$!
  wait_end "$second_pid" "$pair: $second, started beside a running $first,"
  wait "$second_pid"; rc=$?; second_pid=""
  [ $rc -eq 0 ] || fail "$pair: $second ended with status $rc"
  grep -q "^K.U.V. Error: Only one instance allowed$" "$work/out-second-$second.txt" ||
    fail "$pair: $second did not say that one copy is running"
  grep -q "Game loading" "$work/out-second-$second.txt" && fail "$pair: $second started loading the game"
  [ "$(players_files)" = "$before" ] || fail "$pair: the players' files changed while $second tried to start"
  kill -0 "$first_pid" 2>/dev/null || fail "$pair: $first ended when $second was refused"

  kill -TERM "$first_pid"
  wait_end "$first_pid" "$pair: $first, after SIGTERM,"
  wait "$first_pid"; rc=$?; first_pid=""
  [ $rc -eq 0 ] || fail "$pair: $first ended with status $rc"
  flock -n "$lock" true || fail "$pair: the lock is still held after $first ended"
  echo "ok: $pair"
done
