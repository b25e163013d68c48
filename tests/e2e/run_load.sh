#!/usr/bin/env bash
# The network game at its full size for a long time: a server with its own player and 15 clients
# over UDP on 127.0.0.1 (13 scripted players, KuvWinGL and KuvMMX, each program under an Xvfb of
# its own), two of the scripted ones behind relays that lose 5 %, hold back 5 % (reordering) and
# duplicate 2 % of the datagrams. The scripted players walk circles, shoot, chat numbered lines and
# vote (never a majority for another map); the windows' players walk. Every CHURN seconds a
# scripted player leaves, in order or by vanishing (killed), and a new one joins. Beside it a
# server and a client play the same over a null-modem cable. At the end loadreport.py prints the
# report (the server's step times, each player's view of the others, the numbered lines as each
# got them, resident memory at start and end, what was dropped) and fails the run on a fault.
#   run_load.sh netgamepeer nullmodem netrelay mkdata KuvWinGL KuvMMX [SECONDS [CHURN]]
# SECONDS is the time of play (45 by default: the short form; 600 is the full form), CHURN the
# time between two changes of players (10 by default, 30 in the full form). The first to leave
# vanishes: the server gives its slot up after its time-out of about 11 s, and its replacement
# tries again until then. KEEP=1 keeps the
# folder of the run. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C # the traces hold CP866 bytes
peer="$1"; nullmodem="$2"; relay="$3"; mkdata="$4"; gl="$5"; mmx="$6"
seconds="${7:-45}"; churn="${8:-10}"
report="$(dirname "$0")/loadreport.py"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
show_skip="net pos:\|peer: pos\|peer: view\|peer: self\|^key \|^mission: [a-z]"
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1
# every scripted player plays longer than the run: the run ends each by a signal
play=$((seconds + 600))
names=()
# Starts a scripted load player: name, then its medium and address; it votes for MAP (the last).
start_loader() {
  local name="$1" map="$2"; shift 2
  timeout $((play + 60)) "$peer" "$work/sample" "$@" "$name" "load:$play:$map" >"$work/$name.txt" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
  names+=("$name")
}
# A scripted player that could not join (a full game whose vanished player the server has not yet
# given up) tries again: name, map, its medium and address. Status 0 while it is in the game or
# still joining.
rejoin() {
  local name="$1" pid n kept=()
  shift
  grep -aq "^peer: in game\|^peer: serving" "$work/$name.txt" 2>/dev/null && return 0
  eval "pid=\$pid_$name"
  kill -0 "$pid" 2>/dev/null && return 0
  grep -aq "^peer: could not join" "$work/$name.txt" || return 1
  mv "$work/$name.txt" "$work/$name.refused.$(date +%s%N).log"
  for n in "${names[@]}"; do [ "$n" = "$name" ] || kept+=("$n"); done
  names=("${kept[@]}")
  start_loader "$name" "$@"
}
# Status 0 when a scripted player is in the game; fails the run when it ended before it joined
# (rejoin's arguments).
in_game() {
  grep -aq "^peer: in game\|^peer: serving" "$work/$1.txt" 2>/dev/null && return 0
  rejoin "$@" || fail "$1 ended before it joined"
  return 1
}
# Waits up to two minutes until a scripted player is in the game (rejoin's arguments).
joined() {
  wait_until 120 "$1 to join" in_game "$@" || fail "$waited"
}
# Resident memory (kB), open files and threads of a program: name, when (start or end).
sample_memory() {
  local name="$1" when="$2" pid rss
  eval "pid=\${pid_$name:-}"
  [ -n "$pid" ] && [ -d "/proc/$pid" ] || return 0
  # the program itself, not the timeout wrapped around a scripted player
  local child
  child="$(pgrep -P "$pid" | head -1)"
  [ -n "$child" ] && pid="$child"
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
  echo "rss $name $when ${rss:-0} $(ls "/proc/$pid/fd" 2>/dev/null | wc -l) $(ls "/proc/$pid/task" 2>/dev/null | wc -l)" >>"$work/memory.log"
}

# ---- the UDP game
port="$(free_port)"
start_loader Srv Hills serve-udp Hills "$port"
joined Srv Hills serve-udp Hills "$port"
for r in 1 2; do
  rport="$(free_port)"
  timeout $((play + 60)) "$relay" "$rport" "$port" 5 5 2 "$r" >"$work/relay$r.txt" 2>&1 &
  pids+=($!)
  eval "pid_relay$r=$!"
  wait_for "relay$r" "relay: ready"
  eval "rport$r=$rport"
done
# five players vote for the lake, the rest for the map they are on: never a majority to change;
# each player's map and address
declare -A how_of=([Relayed1]="Lake udp 127.0.0.1 $rport1" [Relayed2]="Lake udp 127.0.0.1 $rport2")
first=(Relayed1 Relayed2)
for i in $(seq 1 11); do
  map=Hills
  [ "$i" -le 3 ] && map=Lake
  how_of[P$i]="$map udp 127.0.0.1 $port"
  first+=("P$i")
done
for n in "${first[@]}"; do start_loader "$n" ${how_of[$n]}; done
start_game gl "$gl" -Join 127.0.0.1 "$port"
start_game mmx "$mmx" -Join 127.0.0.1 "$port"
for n in "${first[@]}"; do joined "$n" ${how_of[$n]}; done
wait_for gl.trace "net connect step: 5"
wait_for mmx.trace "net connect step: 5"

# ---- the serial cable: a server and a client on two ptys joined like a null-modem cable
mkfifo "$work/nullmodem.in"
"$nullmodem" <"$work/nullmodem.in" >"$work/nullmodem.ptys" 2>&1 &
pids+=($!)
pid_nullmodem=$!
exec 7>"$work/nullmodem.in"
wait_until -p "$pid_nullmodem" 60 "the null-modem's ptys" test -s "$work/nullmodem.ptys" || fail "$waited"
read -r ptyA ptyB <"$work/nullmodem.ptys" || fail "no null-modem"
[ -n "$ptyB" ] || fail "no null-modem: $(cat "$work/nullmodem.ptys")"
KUV_COM1="$ptyA" start_loader SerSrv Hills serve-com Hills 0
joined SerSrv Hills serve-com Hills 0
KUV_COM1="$ptyB" start_loader SerCli Hills com - 0
joined SerCli Hills com - 0

# ---- play: the windows' players walk (turning now and then), scripted players come and go
for n in gl mmx; do xdo "$n" keydown w; done
for n in Srv "${first[@]}" SerSrv SerCli relay1 relay2 gl mmx nullmodem; do
  sample_memory "$n" start
done
echo "start $(date +%s%3N) $seconds $churn" >"$work/churn.log"
# the players that may leave: not the relayed ones nor the lake voters
leavers=($(seq -f 'P%g' 4 11))
begin=$SECONDS
next=$((begin + churn))
k=0
while [ $((SECONDS - begin)) -lt "$seconds" ]; do
  for n in gl mmx; do alive "$n" "the game"; done
  if [ "$SECONDS" -ge "$next" ] && [ $((SECONDS - begin + 2)) -lt "$seconds" ]; then
    next=$((next + churn))
    k=$((k + 1))
    victim="${leavers[0]}"
    leavers=("${leavers[@]:1}")
    eval "vpid=\$pid_$victim"
    vchild="$(pgrep -P "$vpid" | head -1)"
    if [ $((k % 2)) -eq 0 ]; then
      how=clean
      kill -TERM "${vchild:-$vpid}" 2>/dev/null
    else
      how=vanished
      kill -KILL "${vchild:-$vpid}" 2>/dev/null
    fi
    echo "churn $(date +%s%3N) $victim $how J$k" >>"$work/churn.log"
    start_loader "J$k" Hills udp 127.0.0.1 "$port"
    leavers+=("J$k")
    for n in gl mmx; do xdo "$n" keyup w; xdo "$n" key Left Left Left; xdo "$n" keydown w; done
  fi
  for j in $(seq 1 "$k"); do
    rejoin "J$j" Hills udp 127.0.0.1 "$port" || fail "J$j ended before it joined"
  done
  sleep 0.5
done
echo "end $(date +%s%3N)" >>"$work/churn.log"
for n in "${names[@]}" relay1 relay2 gl mmx nullmodem; do
  [ -n "$n" ] && sample_memory "$n" end
done

# ---- the end: clients leave in order, then the servers (which print their step times)
for n in gl mmx; do xdo "$n" keyup w; done
for n in "${names[@]}" gl mmx; do
  case "$n" in Srv | SerSrv | "") continue ;; esac
  eval "p=\$pid_$n"
  c="$(pgrep -P "$p" | head -1)"
  kill -TERM "${c:-$p}" 2>/dev/null
done
for n in gl mmx; do ended "$n"; done
for n in Srv SerSrv; do
  eval "p=\$pid_$n"
  c="$(pgrep -P "$p" | head -1)"
  kill -TERM "${c:-$p}" 2>/dev/null
done
for n in "${names[@]}"; do
  [ -n "$n" ] || continue
  eval "p=\$pid_$n"
  wait "$p"
  echo "status $n $?" >>"$work/churn.log"
done
for n in relay1 relay2; do
  eval "p=\$pid_$n"
  kill -TERM "$p"
  wait "$p"
done
python3 "$report" "$work" || fail "the load run found faults (above)"
