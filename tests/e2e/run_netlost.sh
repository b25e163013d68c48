#!/usr/bin/env bash
# A DOS program (KuvMMX or Kuv) joined from the command line to a scripted server loses the game
# when the server goes: it shows the results and the network screen with its notice of the lost
# connection, as the Windows programs do, instead of playing on alone in a game that has ended.
# Exit 77 (skipped) only when Xvfb itself is missing.
#   run_netlost.sh PROGRAM netgamepeer mkdata
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C # the traces hold CP866 bytes
program="$1"; peer="$2"; mkdata="$3"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
show_skip="net pos:\|peer: pos\|^key \|^mission: [a-z]"
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1
port="$(free_port)"
start_peer server serve-udp Hills "$port" Server players:2 wait:120
wait_for server "^peer: serving"
start_game dos "$program" -Join 127.0.0.1 "$port"
wait_for dos.trace "net connect step: 5"
wait_for server "step wait:120" # both players are in the game
screen dos -1
kill -TERM "$(pgrep -P "$pid_server" | head -1)"
wait "$pid_server" || fail "the server ended with status $?"
wait_for dos.trace "net results:"
screen dos 8
kill -TERM "$pid_dos"
ended dos
echo "ok: $(basename "$program") leaves a game whose server went"
