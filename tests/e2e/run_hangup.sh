#!/usr/bin/env bash
# A game program started from a terminal that then closes (its window closed, a remote login lost)
# ends in order: the configuration and the last player are saved and the exit status is 0. An
# interactive bash on a pseudo-terminal (ptyhangup.py) starts the program, under Xvfb, in the
# terminal's foreground; once the window is up and the game loads, the terminal's controlling side
# closes. The program then gets SIGHUP twice, from the shell and from the system. A second round
# starts it as a background job of the shell, which only the shell's SIGHUP reaches.
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"; mkdata="$2"; title="$3"
helper="$(cd "$(dirname "$0")" && pwd)/ptyhangup.py"

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""; helper_pid=""
# the terminal closes first (its program then ends in order), then whatever is left is stopped
end_round() {
  exec 7>&-
  stop_program "$game_pid"
  [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null
  game_pid=""; helper_pid=""
}
cleanup() {
  end_round
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- output"; cat "$work/data/out.txt" 2>/dev/null
  echo "--- the terminal"; cat "$work/terminal.txt" 2>/dev/null
  exit 1
}

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing"; exit 1; }
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
name="$(basename "$program")"
ln -s "$program" "$work/data/$name"
start_xvfb
mkfifo "$work/hold"

# The process the shell started for the job (the job's process group), once it has written its id.
job_started() { job="$(cat "$work/data/job.pid" 2>/dev/null)" && [ -n "$job" ]; }
# The program, the job's one child.
game_started() { game_pid="$(ps -o pid= --ppid "$job" | tr -d ' ')" && [ -n "$game_pid" ]; }

for place in foreground background; do
  rm -f "$work/data/kuv.cfg" "$work/data/lastuser.dat" "$work/data/out.txt" "$work/data/job.pid" \
    "$work/data/status.txt" "$work/terminal.txt" "$work/pty.txt"
  # The job: a shell that keeps the program's exit status, started by the interactive one as a user
  # would start the program. It catches SIGHUP (to be there for the status) and so leaves the
  # program the default handling, which the program replaces with its own.
  line="cd $(printf %q "$work/data") && sh -c 'trap : HUP; echo \$\$ >job.pid; ./$name >out.txt 2>&1; echo \$? >status.txt'"
  [ "$place" = background ] && line="$line &"
  # the terminal stays open while this script holds the helper's standard input
  python3 "$helper" "$work" "$line" <"$work/hold" >"$work/pty.txt" 2>"$work/terminal.txt" &
  helper_pid=$!
  exec 7>"$work/hold"
  wait_until -p "$helper_pid" 60 "the shell to start the job" job_started || fail "$place: $waited"
  wait_until -p "$job" 60 "the job to start the program" game_started || fail "$place: $waited"
  wait_window "$title" "$game_pid" || fail "$place: $waited"
  wait_until -p "$game_pid" 120 "the game to start" grep -q "Game loading" "$work/data/out.txt" ||
    fail "$place: $waited"

  # the terminal closes
  exec 7>&-
  wait_until -p "$helper_pid" 60 "the terminal to close" grep -q "^foreground" "$work/pty.txt" ||
    fail "$place: $waited"
  read -r _ foreground <"$work/pty.txt"
  if [ "$place" = foreground ]; then
    [ "$foreground" = "$job" ] || fail "the program was not in the terminal's foreground ($foreground, job $job)"
  else
    [ "$foreground" != "$job" ] || fail "the background job was in the terminal's foreground"
  fi
  wait_until 120 "the program to end" test -s "$work/data/status.txt" || fail "$place: $waited"
  rc="$(cat "$work/data/status.txt")"
  [ "$rc" = 0 ] || fail "$place: exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/data/out.txt" || fail "$place: no orderly shut-down"
  [ -f "$work/data/kuv.cfg" ] || fail "$place: kuv.cfg was not saved"
  [ -f "$work/data/lastuser.dat" ] || fail "$place: lastuser.dat was not saved"
  wait_until 60 "the shell to end" grep -q "^shell ended" "$work/pty.txt" || fail "$place: $waited"
  end_round
done
echo "ok: $name ends in order when its terminal closes"
