#!/usr/bin/env bash
# Network games of KuvWinD3 under Xvfb, watched through the programs' KUV_TRACE files:
# 1. A server started through its menus, with its own player; a KuvWinD3 client joined from the
#    command line ("-Join 127.0.0.1 PORT"), which reaches the connect screen and joins; a scripted
#    third player. Each sees the others appear and sees the third player walk, the third player's
#    chat line arrives once; the server quits through its menus and the client shows the results table.
# 2. A KuvWinD3 client votes through its menus for another map on a scripted server whose own
#    player votes the same: the map changes and the client rejoins.
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C # the traces hold CP866 bytes
d3="$1"; peer="$2"; mkdata="$3"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
pids=()
xvfbs=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for p in "${xvfbs[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
show() {
  for f in "$work"/*.txt; do
    echo "--- $(basename "$f")"
    LC_ALL=C sed 's/[\x80-\xff]/?/g' "$f" | grep -av "net pos:\|peer: pos\|^key " | head -60
  done
}
fail() { echo "FAIL: $*"; show; exit 1; }

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts KuvWinD3 on an X server of its own (so that no other window takes its keys), in its own
# copy of the sample data, with a trace file: name, then arguments. Sets pid_NAME, win_NAME and
# dpy_NAME.
start_game() {
  local name="$1"; shift
  rm -f "$work/$name.display"
  exec 3>"$work/$name.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/$name.xvfb.log" 2>&1 &
  xvfbs+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.1; done
  [ -s "$work/$name.display" ] || fail "Xvfb did not start: $(cat "$work/$name.xvfb.log")"
  local dpy=":$(head -1 "$work/$name.display")"
  eval "dpy_$name=$dpy"
  rm -rf "$work/$name"
  cp -r "$work/sample" "$work/$name"
  cp "$d3" "$work/$name/"
  # one rendering thread: the software GL's many would starve the other programs' frames
  (cd "$work/$name" && DISPLAY="$dpy" LP_NUM_THREADS=1 KUV_TRACE="$work/$name.trace.txt" KUV_KEY_WAIT_MS=60000 exec ./KuvWinD3 "$@" >"$work/$name.txt" 2>&1) &
  pids+=($!)
  eval "pid_$name=$!"
  local w=""
  for _ in $(seq 600); do
    w="$(DISPLAY="$dpy" xdotool search --name "K.U.V. D3D" 2>/dev/null | head -1)"
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window of $name"
  eval "win_$name=$w"
}
# Runs xdotool on a program's X server with its window focused: name, then xdotool's arguments.
xdo() {
  local name="$1" w dpy; shift
  eval "w=\$win_$name; dpy=\$dpy_$name"
  DISPLAY="$dpy" xdotool windowfocus --sync "$w" 2>/dev/null || true
  DISPLAY="$dpy" xdotool "$@"
}
start_peer() {
  local name="$1"; shift
  timeout 150 "$peer" "$work/sample" "$@" >"$work/$name.txt" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
}
# The screen a program's trace showed last (-1: the game without a menu).
shown() { grep -a "^menu " "$work/$1.trace.txt" 2>/dev/null | tail -1 | cut -d' ' -f2; }
# Waits until a program's trace last showed a menu screen.
screen() {
  local name="$1" want="$2"
  for _ in $(seq 600); do
    [ "$(shown "$name")" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$name: not at screen $want within 60 s"
}
# How many keys a program's menus have taken (a "keys:" trace line each).
keys_taken() {
  local n
  n="$(grep -ac "^keys: " "$work/$1.trace.txt" 2>/dev/null)"
  echo "${n:-0}"
}
# Presses keys in a program's menus one at a time, each once the menus took the one before (a menu
# frame takes one key): name, then the keys.
press() {
  local name="$1" key n pid; shift
  eval "pid=\$pid_$name"
  for key in "$@"; do
    n="$(keys_taken "$name")"
    xdo "$name" key "$key"
    for _ in $(seq 600); do
      [ "$(keys_taken "$name")" -gt "$n" ] && break
      kill -0 "$pid" 2>/dev/null || return 0 # a quit key ends the program: its caller checks the end
      sleep 0.1
    done
    [ "$(keys_taken "$name")" -gt "$n" ] || fail "$name: the menus did not take the key $key on screen $(shown "$name")"
  done
}
# Presses keys in a program's menus, then waits for the screen they lead to: name, screen, keys.
to_screen() {
  local name="$1" want="$2"; shift 2
  press "$name" "$@"
  screen "$name" "$want"
}
# The titles, then Escape to the menus (xwait.sh).
to_menus() {
  local name="$1" trace="$work/$1.trace.txt" why
  for _ in $(seq 600); do grep -aq "^mission: titles" "$trace" 2>/dev/null && break; sleep 0.1; done
  grep -aq "^mission: titles" "$trace" 2>/dev/null || fail "$name: no title screens"
  why="$(escape_titles "$trace" xdo "$name")" || fail "$name: $why"
}
# Waits up to 60 s for a line in a file.
wait_for() {
  local file="$work/$1.txt" text="$2"
  for _ in $(seq 600); do
    grep -aq -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "$1: no '$text' within 60 s"
}
count() { LC_ALL=C grep -ac -- "$2" "$work/$1.txt" 2>/dev/null; }
# Distinct x positions a trace saw of a slot.
moves() { grep -a "net pos: $2 " "$work/$1.txt" | cut -d' ' -f4 | sort -u | wc -l; }
ended() {
  local name="$1" pid
  eval "pid=\$pid_$name"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$name did not end"
  wait "$pid" || fail "$name ended with status $?"
}

# ---- 1. A server through its menus, a client from the command line, a scripted third player
# (the two windows' players keep the default name "No Name": the server's is slot 0)
port="$(free_port)"
start_game host
to_menus host
# each group of keys waits for its screen: the main menu, the player list, a new player's name,
# the game-type screen: network; new game; TCP/IP with its port; the map list; the parameters
screen host 0
to_screen host 1 Return
to_screen host 2 Return
press host H o s t
to_screen host 4 Return
press host Down; to_screen host 8 Return
press host Down; to_screen host 9 Return
press host Down; to_screen host 12 Return
press host Down BackSpace BackSpace BackSpace BackSpace BackSpace
press host $(echo "$port" | sed 's/./& /g')
# Up to the map list's row and Enter
to_screen host 16 Up Return
to_screen host 17 Return
press host Return
wait_for host.trace "net server step: 5"
screen host -1
# the port the server took (a digit lost on the way would give another): the others join there
port="$(ss -Huapn 2>/dev/null | grep "pid=$pid_host," | awk '{ print $4 }' | sed 's/.*://' | head -1)"
[ -n "$port" ] || fail "the server has no UDP port"

start_game guest -Join 127.0.0.1 "$port"
wait_for guest.trace "net connect step: 1"
[ "$(grep -a "^menu" "$work/guest.trace.txt" | head -1)" = "menu 20" ] ||
  fail "the join from the command line did not open the connect screen first"
wait_for guest.trace "net connect step: 5"
start_peer third udp 127.0.0.1 "$port" Third players:3 move:5 chat:hello-all wait:2 play
wait_for third "in game Hills"
wait_for host.trace "net player: [1-9][0-9]* 'No Name' state"
wait_for host.trace "net player: .* 'Third' state 1"
wait_for guest.trace "net player: 0 'No Name' state"
wait_for guest.trace "net player: .* 'Third' state 1"
wait_for third "player 0 'No Name' state 1"
wait_for third "player [1-9][0-9]* 'No Name' state"
# the third sees where the guest is; the scripted third player is the one that walks
guest_slot="$(grep -ao "net player: [1-9][0-9]* 'No Name'" "$work/host.trace.txt" | head -1 | cut -d' ' -f3)"
for _ in $(seq 100); do grep -aq "^peer: pos $guest_slot " "$work/third.txt" && break; sleep 0.1; done
grep -aq "^peer: pos $guest_slot " "$work/third.txt" || fail "the third player does not see where the guest is"
wait_for third "step chat:hello-all" # its walk is over
third_slot="$(grep -ao "net player: [0-9]* 'Third'" "$work/host.trace.txt" | head -1 | cut -d' ' -f3)"
[ "$(moves host.trace "$third_slot")" -ge 3 ] || fail "the host did not see the third player move"
[ "$(moves guest.trace "$third_slot")" -ge 3 ] || fail "the guest did not see the third player move"
wait_for host.trace "hello-all"
sleep 1
for t in host.trace guest.trace third; do
  [ "$(count "$t" "msg.*hello-all")" -eq 1 ] || fail "$t: the chat line arrived $(count "$t" "msg.*hello-all") times, not once"
done
# the host quits: its players lose the game and the guest shows the results
xdo host key Escape
screen host 0
to_screen host 42 Up Return
press host Up Return
ended host
wait_for guest.trace "net results:"
wait_for guest.trace "net result: 'No Name'"
wait_for third "disconnected"
kill -TERM "$pid_guest"
ended guest
echo "ok: a server, a client from the command line and a third player"

# ---- 2. A vote through the menus changes the map
port="$(free_port)"
start_peer server serve-udp Hills "$port" Server players:2 vote:Lake map:Lake players:2 wait:3
wait_for server "serving Hills"
start_game voter -Join 127.0.0.1 "$port"
wait_for voter.trace "net connect step: 5"
# Escape opens the main menu: the player list, this player; the network screen; change the map;
# the next map of the list; vote
screen voter -1
xdo voter key Escape
screen voter 0
to_screen voter 1 Return
to_screen voter 4 Return
to_screen voter 8 Return
press voter Down Down; to_screen voter 16 Return
press voter Down; to_screen voter 17 Return
press voter Return
wait_for server "players want Lake"
wait_for voter.trace "net step: 2"
for _ in $(seq 300); do [ "$(count voter.trace "net connect step: 5")" -ge 2 ] && break; sleep 0.1; done
[ "$(count voter.trace "net connect step: 5")" -ge 2 ] || fail "the voter did not rejoin"
wait_for server "serving Lake"
ended server
wait_for voter.trace "net results:"
kill -TERM "$pid_voter"
ended voter
echo "ok: a vote through the menus changes the map"
