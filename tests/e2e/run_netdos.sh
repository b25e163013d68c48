#!/usr/bin/env bash
# Network games of the DOS programs on their own drivers, each program under an Xvfb of its own
# and watched through its KUV_TRACE file:
#   ipx     KuvWinGL starts an IPX game through its menus; KuvMMX joins it through the IPX tunnel
#           at the server's address, typed in its menus (both on one tunnel port on 127.0.0.1)
#   udp     KuvMMX starts a TCP/IP game through its menus at a port of its own; KuvWinGL joins from
#           the command line
#   serial  KuvMMX starts a game over a direct cable on COM1, Kuv joins it over COM1: the two
#           virtual machines' ports joined by a null-modem cable over a unix socket (KUV_COM1
#           "unix:PATH" in both); their voice chat is on in full duplex, and each one's talk
#           reaches the other
#   simplex the same cable game with voice chat in half duplex: Kuv keeps silent while KuvMMX
#           talks for 30 s (its talk key X), then ends and starts its talk again: no driver
#           restarts on either side, Kuv hears the talk from its start to its end without its
#           voice chat starting again, and each X starts or ends the talk
# In the first three runs both players see the other walk and get the other's chat line once. The
# DOS programs walk their menus and type by a key feed (KUV_KEYFEED); walking, the chat's opening
# and the talk key are keys to the windows. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_netdos.sh ipx|udp|serial|simplex KuvMMX Kuv KuvWinGL mkdata
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C # the traces hold CP866 bytes
run="$1"; mmx="$2"; plain="$3"; gl="$4"; mkdata="$5"

show_skip="net pos:\|^key \|^mission: [a-z]"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"

# The slot of the other player in a program's trace (a trace names the others only).
other_slot() { grep -ao "net player: [0-9]* '.*' state 1" "$work/$1.trace.txt" | head -1 | cut -d' ' -f3; }
# Distinct places a trace saw a slot at.
moves() { grep -a "net pos: $2 " "$work/$1.trace.txt" | cut -d' ' -f4,5 | sort -u | wc -l; }
# Status 0 when a trace saw a slot at three places: watcher, slot.
seen_walking() { [ "$(moves "$1" "$2")" -ge 3 ]; }
# A player walks (its forward key held) until the other one's trace saw it at three places:
# walker, watcher.
walk_seen() {
  local walker="$1" watcher="$2" slot pid
  slot="$(other_slot "$watcher")"
  [ -n "$slot" ] || fail "$watcher sees no other player"
  eval "pid=\$pid_$walker"
  xdo "$walker" keydown w
  wait_until -p "$pid" 120 "$watcher to see $walker walk" seen_walking "$watcher" "$slot" || fail "$waited"
  xdo "$walker" keyup w
}
# A player sends a chat line to everyone through the chat screens (the message, the recipient:
# 39 and 40 in the DOS programs, 40 and 41 in KuvWinGL): name, the text. A DOS player's feed
# types it (feed_chat) once the run opened the screen: a frame takes one key there.
chat() {
  local name="$1" text="$2"
  if [ "$name" != gl ]; then
    hot_key "$name" m 39
    wait_for "$name.trace" "^menu 40"
    screen "$name" -1
    return
  fi
  hot_key "$name" m 40
  press "$name" $(echo "$text" | sed 's/./& /g')
  to_screen "$name" 41 Return
  to_screen "$name" -1 Return
}
# Two players in one game: both see the other walk, then each sends a chat line that the other
# gets: the names, their texts. Once each: checked when both have ended (done_meeting).
meet() {
  walk_seen "$1" "$2"
  walk_seen "$2" "$1"
  chat "$1" "$3"
  wait_for "$2.trace" "net msg: .*$3"
  chat "$2" "$4"
  wait_for "$1.trace" "net msg: .*$4"
}
# Both players are asked to end (as a signal would) and end in order; then each got the other's
# chat line once in all its run: the names, their texts.
done_meeting() {
  local p
  for p in "$1" "$2"; do
    eval "kill -TERM \$pid_$p"
    ended "$p"
  done
  [ "$(count "$2.trace" "net msg: .*$3")" -eq 1 ] || fail "$2: the chat line arrived $(count "$2.trace" "net msg: .*$3") times"
  [ "$(count "$1.trace" "net msg: .*$4")" -eq 1 ] || fail "$1: the chat line arrived $(count "$1.trace" "net msg: .*$4") times"
}
# The feed's lines of a DOS player's chat line (the chat screens 39 and 40, opened by the run when
# the other player is there): the text, then Enter for everyone.
feed_chat() { printf '%s\n' "39$(scan_codes "$1") 28" "40 28"; }
# The DOS programs' feed to the network screen (feed_to_network) with voice chat on: after the new
# player, back to the main menu, its settings, the network player's screen (33), the phone's row
# (the ninth) to the right once for each step of the mode given (1 half duplex, 2 full duplex).
feed_to_network_voice() {
  local rights
  rights="$(printf ' 77%.0s' $(seq "$1"))"
  printf '%s\n' "-1 1" "0 28" "1 28" "2 30 31 28" "4 1" "1 1" "0 80 28" "21 80 80 80 28" \
    "33 80 80 80 80 80 80 80 80$rights 1" "21 1" "0 72 28" "1 28" "4 80 28"
}
# A game over a direct cable (the third medium) on COM1 in both, with the network phone allowed:
# KuvMMX starts it, Kuv joins; both in voice chat in the mode given (1 half duplex, 2 full
# duplex). The sound goes nowhere; the microphone plays a loud square wave (unsigned 8-bit) for
# longer than the run, from the start of its file whenever a program starts recording. Returns
# once both players are in the game.
cable_game() {
  export KUV_COM1="unix:$work/com1"
  python3 -c 'import sys; sys.stdout.buffer.write((bytes([16]) * 40 + bytes([240]) * 40) * 30000)' >"$work/voice.raw"
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIOFILEIN="$work/voice.raw"
  # the parameters: the network phone (the fifth row) on, then start
  { feed_to_network_voice "$1"; printf '%s\n' "8 80 28" "9 80 80 28" "14 28" "16 28" "17 80 80 80 80 77 72 72 72 72 28"
    feed_chat hellokuv; } >"$work/feed-mmx"
  # Kuv starts beside it and waits at the network screen until the server is up; from the join
  # on: the cable, connect
  { feed_to_network_voice "$1"; printf '%s\n' "9 80 80 28" "14 28"; feed_chat hellommx; } >"$work/feed-kuv"
  KUV_KEYFEED="$work/feed-mmx" start_game mmx "$mmx"
  KUV_KEYFEED="$work/feed-kuv" start_game kuv "$plain"
  wait_for mmx.trace "net server step: 5"
  screen mmx -1
  screen kuv 8
  press kuv Return
  wait_for kuv.trace "net connect step: 5"
  wait_for kuv.trace "net player: [0-9]* '.*' state 1"
  wait_for mmx.trace "net player: [0-9]* '.*' state 1"
  screen kuv -1
}
# The fdinfo file of a program's open microphone file (the disk driver's recording input); status 1
# when the program has none open (it does not record): name.
mic_info() {
  local pid fd
  eval "pid=\$pid_$1"
  for fd in /proc/"$pid"/fd/*; do
    if [ "$(readlink "$fd" 2>/dev/null)" = "$work/voice.raw" ]; then
      echo "/proc/$pid/fdinfo/${fd##*/}"
      return 0
    fi
  done
  return 1
}
# Status 0 while a program records: name.
records() { mic_info "$1" >/dev/null; }
# Status 0 while the program runs and does not record: name.
keeps_silent() {
  local pid
  eval "pid=\$pid_$1"
  kill -0 "$pid" 2>/dev/null && ! records "$1"
}
# Status 0 once a program's recording has taken the seconds given of its microphone (11025 bytes
# a second in half duplex): name, seconds.
talked_for() {
  local info pos
  info="$(mic_info "$1")" || return 1
  pos="$(awk '/^pos:/ { print $2 }' "$info" 2>/dev/null)"
  [ "${pos:-0}" -ge $(($2 * 11025)) ]
}
# The talk key X in the game; waits until the talk starts (on: the program records) or ends (off):
# name, on|off.
talk_key() {
  local name="$1" pid
  eval "pid=\$pid_$name"
  xdo "$name" key x
  if [ "$2" = on ]; then
    wait_until -p "$pid" 60 "$name to start its talk on X" records "$name" || fail "$waited"
  else
    wait_until -p "$pid" 60 "$name to end its talk on X" keeps_silent "$name" || fail "$waited"
  fi
}
# Fails when a program's sound layer restarted its driver: name.
no_restarts() {
  local n
  n="$(count "$1.trace" "^sound: the watchdog restarts")"
  [ "$n" -eq 0 ] || fail "$1: the sound driver was restarted $n times"
}

export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1

case "$run" in
ipx)
  # IPX: the server's socket takes the tunnel port, the client's a port of its own
  export KUV_IPX_TUNNEL_PORT="$(free_port)"
  # KuvMMX starts beside the server and waits at the network screen; from the join on (opened by
  # the run once the server is up) it chooses IPX (the first medium), and on the address row types
  # the server's node: 127.0.0.1 and the tunnel port
  node="7f000001$(printf '%04x' "$KUV_IPX_TUNNEL_PORT")"
  { feed_to_network; printf '%s\n' "9 28" "11 80$(scan_codes "$node") 28"; feed_chat hellowin; } >"$work/feed-mmx"
  KUV_KEYFEED="$work/feed-mmx" start_game mmx "$mmx"
  # the titles wait for the Escape the run sends as long as a busy machine may take to send it
  KUV_KEY_WAIT_MS=60000 start_game gl "$gl"
  to_menus gl
  # the main menu, the player list, a new player "Win", the game type: network; a new game over
  # IPX (the first medium); the map list; the parameters; start
  to_screen gl 1 Return
  to_screen gl 2 Return
  press gl W i n
  to_screen gl 4 Return
  press gl Down; to_screen gl 8 Return
  press gl Down; to_screen gl 9 Return
  to_screen gl 10 Return
  to_screen gl 16 Return
  to_screen gl 17 Return
  press gl Return
  wait_for gl.trace "net server step: 5"
  screen gl -1
  screen mmx 8
  press mmx Return
  wait_for mmx.trace "net connect step: 5"
  wait_for gl.trace "net player: [0-9]* '.*' state 1"
  wait_for mmx.trace "net player: [0-9]* '.*' state 1"
  screen mmx -1
  meet mmx gl hellowin hellodos
  done_meeting mmx gl hellowin hellodos
  echo "ok: KuvMMX and KuvWinGL in one game over IPX"
  ;;
udp)
  # KuvMMX's new TCP/IP game (the second medium) at a port typed over the default one; the map
  # list, the parameters, start
  port="$(free_port)"
  { feed_to_network; feed_serve udp "$port"; feed_chat hellowin; } >"$work/feed-mmx"
  KUV_KEYFEED="$work/feed-mmx" start_game mmx "$mmx"
  wait_for mmx.trace "net server step: 5"
  screen mmx -1
  start_game gl "$gl" -Join 127.0.0.1 "$port"
  wait_for gl.trace "net connect step: 5"
  wait_for gl.trace "net player: [0-9]* '.*' state 1"
  wait_for mmx.trace "net player: [0-9]* '.*' state 1"
  screen gl -1
  meet mmx gl hellowin hellodos
  done_meeting gl mmx hellodos hellowin
  echo "ok: KuvMMX and KuvWinGL in one game over UDP"
  ;;
serial)
  # voice chat in full duplex, which talks whenever the microphone is loud
  cable_game 2
  meet mmx kuv hellokuv hellommx
  wait_for mmx.trace "voice: player $(other_slot mmx) talks"
  wait_for kuv.trace "voice: player $(other_slot kuv) talks"
  done_meeting kuv mmx hellommx hellokuv
  echo "ok: KuvMMX and Kuv in one game over a null-modem cable"
  ;;
simplex)
  # half duplex: nobody records until the talk key
  cable_game 1
  keeps_silent mmx || fail "mmx records before its talk key"
  keeps_silent kuv || fail "kuv records without a talk key"
  # KuvMMX talks for 30 s of its microphone while Kuv keeps silent, hearing it
  talk_key mmx on
  slot="$(other_slot kuv)"
  wait_for kuv.trace "voice: player $slot talks"
  wait_until -p "$pid_mmx" 120 "30 s of mmx's talk" talked_for mmx 30 || fail "$waited"
  keeps_silent kuv || fail "kuv records without a talk key"
  no_restarts kuv
  no_restarts mmx
  # each X ends or starts the talk
  talk_key mmx off
  talk_key mmx on
  talk_key mmx off
  no_restarts kuv
  no_restarts mmx
  # the voice chat that hears starts again only with its driver: the talk was heard from its
  # first frame to its end without a new start
  n="$(count kuv.trace "voice: player $slot talks")"
  [ "$n" -eq 1 ] || fail "kuv heard the talk start $n times"
  for p in kuv mmx; do
    eval "kill -TERM \$pid_$p"
    ended "$p"
  done
  echo "ok: KuvMMX talks in half duplex to a silent Kuv, nothing restarts"
  ;;
*)
  echo "usage: run_netdos.sh ipx|udp|serial|simplex KuvMMX Kuv KuvWinGL mkdata"
  exit 1
  ;;
esac
