#!/usr/bin/env bash
# Network games between processes that run the game's own network code without a window (the
# scripted player netgamepeer): a server with its own player and two clients over UDP on
# 127.0.0.1, then a server and one client over the IPX tunnel and over a pty null-modem. In each:
# the players see each other appear and move, a chat line arrives once, the players' votes change
# the map and everybody rejoins, and when the server leaves the clients show the results. The
# chatting player waits for its own line before it votes: a line still on its way when the map
# changes is not shown.
set -u
peer="$1"; nullmodem="$2"; mkdata="$3"

show_skip="peer: pos"
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"

finished() {
  local name="$1" pid
  eval "pid=\$pid_$name"
  wait "$pid" || fail "$name ended with status $?"
}
has() { grep -aq -- "$2" "$work/$1.txt" || fail "$1: no line '$2'"; }
once() {
  local n
  n="$(grep -ac -- "$2" "$work/$1.txt")"
  [ "$n" -eq 1 ] || fail "$1: '$2' seen $n times, not once"
}
# The slot a peer's name has in another's view.
slot_of() { grep -ao "player [0-9]* '$2'" "$work/$1.txt" | head -1 | cut -d' ' -f2; }
# Distinct x positions one peer saw of a slot.
moves() { grep -a "^peer: pos $2 " "$work/$1.txt" | cut -d' ' -f4 | sort -u | wc -l; }
# What a peer printed after its first line matching a text.
after() { awk -v m="$2" 'f { print } index($0, m) { f = 1 }' "$work/$1.txt"; }

# A game's checks: the server and its clients, the chat text, the map they voted for.
check_game() {
  local server="$1" chat="$2" map="$3"; shift 3
  for c in "$@"; do
    finished "$c"
  done
  finished "$server"
  for c in "$@"; do
    has "$server" "'$c' state 1"
    for other in "$server" "$@"; do
      [ "$other" = "$c" ] && continue
      has "$c" "'$other' state"
    done
  done
  local first="$1" slot
  slot="$(slot_of "$server" "$first")"
  [ -n "$slot" ] || fail "$server does not know $first's slot"
  [ "$(moves "$server" "$slot")" -ge 5 ] || fail "$server did not see $first move"
  for p in "$server" "$@"; do
    once "$p" "msg '$first': \"$chat\""
  done
  has "$server" "players want $map"
  has "$server" "serving $map"
  for c in "$@"; do
    has "$c" "map change $map"
    has "$c" "in game $map"
    after "$server" "serving $map" | grep -aq "'$c' state 1" || fail "$c did not come back to $map"
    has "$c" "disconnected"
    for p in "$server" "$@"; do
      has "$c" "result '$p'"
    done
  done
}

# UDP: a server with its own player and two clients.
port="$(free_port)"
start_peer Srv serve-udp Hills "$port" Srv players:3 expect:hello-all wait:1 vote:Lake players:3 wait:3
wait_for Srv "^peer: serving" # its clients may join now
start_peer Ann udp 127.0.0.1 "$port" Ann players:3 move:2 chat:hello-all expect:hello-all vote:Lake play
start_peer Bob udp 127.0.0.1 "$port" Bob players:3 expect:hello-all vote:Lake play
check_game Srv hello-all Lake Ann Bob
echo "ok: three players over UDP"

# IPX through the tunnel: the server's node is this machine at the tunnel port.
tunnel="$(free_port)"
export KUV_IPX_TUNNEL_PORT="$tunnel"
node="$(printf '00000000:7f000001%04x' "$tunnel")"
start_peer Srv serve-ipx Hills 21000 Srv players:2 expect:hi-ipx vote:Lake players:2 wait:2
wait_for Srv "^peer: serving" # its clients may join now
start_peer Ann ipx "$node" 21000 Ann players:2 move:2 chat:hi-ipx expect:hi-ipx vote:Lake play
check_game Srv hi-ipx Lake Ann
unset KUV_IPX_TUNNEL_PORT
echo "ok: two players over the IPX tunnel"

# A serial cable: two ptys joined like a null-modem cable.
mkfifo "$work/nullmodem.in"
"$nullmodem" <"$work/nullmodem.in" >"$work/nullmodem.ptys" 2>&1 &
pids+=($!)
pid_nullmodem=$!
exec 7>"$work/nullmodem.in"
wait_until -p "$pid_nullmodem" 60 "the null-modem's ptys" test -s "$work/nullmodem.ptys" || fail "$waited"
read -r ptyA ptyB <"$work/nullmodem.ptys" || fail "no null-modem"
[ -n "$ptyB" ] || fail "no null-modem: $(cat "$work/nullmodem.ptys")"
KUV_COM1="$ptyA" start_peer Srv serve-com Hills 0 Srv players:2 expect:hi-com vote:Lake players:2 wait:2
wait_for Srv "^peer: serving" # its clients may join now
KUV_COM1="$ptyB" start_peer Ann com - 0 Ann players:2 move:2 chat:hi-com expect:hi-com vote:Lake play
check_game Srv hi-com Lake Ann
echo "ok: two players over a null-modem cable"
