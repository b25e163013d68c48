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
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"

# Distinct x positions a trace saw of a slot.
moves() { grep -a "net pos: $2 " "$work/$1.txt" | cut -d' ' -f4 | sort -u | wc -l; }
# ---- 1. A server through its menus, a client from the command line, a scripted third player
# (the two windows' players keep the default name "No Name": the server's is slot 0)
serve_through_menus host "$d3"
port="$served_port"

start_game guest "$d3" -Join 127.0.0.1 "$port"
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
wait_for third "^peer: pos $guest_slot "
wait_for third "step chat:hello-all" # its walk is over
third_slot="$(grep -ao "net player: [0-9]* 'Third'" "$work/host.trace.txt" | head -1 | cut -d' ' -f3)"
[ "$(moves host.trace "$third_slot")" -ge 3 ] || fail "the host did not see the third player move"
[ "$(moves guest.trace "$third_slot")" -ge 3 ] || fail "the guest did not see the third player move"
wait_for host.trace "hello-all"
wait_for guest.trace "hello-all"
# the host quits: its players lose the game and the guest shows the results
hot_key host Escape 0
to_screen host 42 Up Return
press host Up Return
ended host
wait_for guest.trace "net results:"
wait_for guest.trace "net result: 'No Name'"
wait_for third "disconnected"
kill -TERM "$pid_guest"
ended guest
# the chat line arrived once in all the game
for t in host.trace guest.trace third; do
  [ "$(count "$t" "msg.*hello-all")" -eq 1 ] || fail "$t: the chat line arrived $(count "$t" "msg.*hello-all") times, not once"
done
echo "ok: a server, a client from the command line and a third player"

# ---- 2. A vote through the menus changes the map
port="$(free_port)"
start_peer server serve-udp Hills "$port" Server players:2 vote:Lake map:Lake players:2 wait:3
wait_for server "serving Hills"
start_game voter "$d3" -Join 127.0.0.1 "$port"
wait_for voter.trace "net connect step: 5"
# Escape opens the main menu: the player list, this player; the network screen; change the map;
# the next map of the list; vote
screen voter -1
hot_key voter Escape 0
to_screen voter 1 Return
to_screen voter 4 Return
to_screen voter 8 Return
press voter Down Down; to_screen voter 16 Return
press voter Down; to_screen voter 17 Return
press voter Return
wait_for server "players want Lake"
wait_for voter.trace "net step: 2"
wait_until -p "$pid_voter" 120 "the voter to rejoin" beyond 1 voter.trace "net connect step: 5" || fail "$waited"
wait_for server "serving Lake"
ended server
wait_for voter.trace "net results:"
kill -TERM "$pid_voter"
ended voter
echo "ok: a vote through the menus changes the map"
