#!/usr/bin/env bash
# A new player's first served game is found by a search, over TCP/IP and over IPX: a fresh program
# (no players yet) gets a new player through its menus and at once serves a game; the scripted
# player searches the local network and lists the game with the server's name, "No Name" (what a
# new player's empty names read as), and its map. The server then ends in order and its player's
# settings file keeps both names so. Each program runs under an Xvfb of its own and is watched
# through its KUV_TRACE file. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_netnames.sh PROGRAM netgamepeer mkdata
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C # the traces hold CP866 bytes
program="$1"; peer="$2"; mkdata="$3"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
# the searches look at this machine only; a served IPX game takes a tunnel port of its own
export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1
export KUV_IPX_TUNNEL_PORT="$(free_port)"
# the IPX socket every new game and search starts with
ipx_socket=21000

for medium in udp ipx; do
  serve_through_menus "$medium" "$program" "$medium"
  port="$served_port"
  [ "$medium" = ipx ] && port="$ipx_socket"
  start_peer "search_$medium" "search-$medium" - "$port" Searcher
  wait_for "search_$medium" "^peer: searched\|^peer: found no server"
  wait_for "search_$medium" "^peer: found 'No Name' 'Hills' 1/[0-9]* problem 0$"
  # asked to end as a signal would, the server saves its player's settings
  eval "kill -TERM \$pid_$medium"
  ended "$medium"
  for key in HostName PlayerName; do
    grep -aq "^net $key *\"No Name\"" "$work/$medium/user1.cfg" ||
      fail "$medium: user1.cfg has no $key \"No Name\": $(grep -a "^net $key" "$work/$medium/user1.cfg")"
  done
  echo "ok: $(basename "$program")'s first game over $medium is found by a search"
done
