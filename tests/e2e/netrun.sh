# The helpers the runs of several programs at once share (the network games): each program runs
# on an X server of its own (so that no other window takes its keys), in its own copy of the sample
# data, and is watched through its trace NAME.trace.txt and its output NAME.txt in work. Sourced
# after xwait.sh where windows are started (the runs without one get the waits of wait.sh here);
# sets work, the clean-up on exit and fail. Lines matching show_skip (set before) are left out of
# what fail shows.

[ "$(type -t wait_until)" = function ] || . "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
work="$(mktemp -d)"
pids=()
xvfbs=()
# Status 0 when all the processes given have ended.
all_gone() {
  local p
  for p in "$@"; do gone "$p" || return 1; done
}
# The programs left running are asked to end (timeout passes it on to what it runs), then made to.
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  KUV_E2E_END_US="" wait_until 10 "the programs to end" all_gone "${pids[@]}"
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for p in "${xvfbs[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
show_skip="${show_skip:-net pos:\|peer: pos\|^key }"
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.txt; do
    echo "--- $(basename "$f")"
    LC_ALL=C sed 's/[\x80-\xff]/?/g' "$f" | grep -av "$show_skip" | tail -60
  done
  exit 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts a program on an X server of its own, in its own copy of the sample data in work/sample,
# with a trace file NAME.trace.txt: name, program, then its arguments (the caller's environment goes
# with it). Sets pid_NAME, win_NAME and dpy_NAME.
start_game() {
  local name="$1" program="$2" title="K.U.V."; shift 2
  case "$(basename "$program")" in
    KuvWinD3) title="K.U.V. D3D" ;;
    KuvWinGL) title="K.U.V. GL" ;;
  esac
  new_xvfb "$name"
  xvfbs+=("$xvfb_pid")
  eval "dpy_$name=$new_display"
  cp -r "$work/sample" "$work/$name"
  place_program "$program" "$work/$name"
  # one rendering thread: the software GL's many would starve the other programs' frames
  (cd "$work/$name" && DISPLAY="$new_display" LP_NUM_THREADS=1 KUV_TRACE="$work/$name.trace.txt" \
    exec "./$(basename "$program")" "$@" >"$work/$name.txt" 2>&1) &
  pids+=($!)
  eval "pid_$name=$!"
  DISPLAY="$new_display" wait_window "^$title\$" "$!" || fail "$name: $waited"
  eval "win_$name=$window"
}

# Starts the scripted network player (peer: netgamepeer) on the sample data, its output in NAME.txt:
# name, then its arguments. It gives up after five minutes. Sets pid_NAME.
start_peer() {
  local name="$1"; shift
  timeout 300 "$peer" "$work/sample" "$@" >"$work/$name.txt" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
}

# Runs xdotool on a program's X server with its window focused: name, then xdotool's arguments.
xdo() {
  local name="$1" w dpy; shift
  eval "w=\$win_$name; dpy=\$dpy_$name"
  DISPLAY="$dpy" focus_window "$w" || fail "$name: $waited"
  DISPLAY="$dpy" xdotool "$@"
}

# Fails unless the program still runs: name, what was waited for.
alive() {
  local pid
  eval "pid=\$pid_$1"
  kill -0 "$pid" 2>/dev/null || fail "$1 ended while waiting for $2"
}

# Waits up to two minutes for a line in a file NAME.txt (a program's trace: NAME.trace), and no
# longer than the program NAME runs.
wait_for() {
  local of="pid_${1%.trace}" watch=()
  [ -n "${!of:-}" ] && watch=(-p "${!of}")
  wait_until "${watch[@]}" 120 "'$2' in $1" grep -saq -- "$2" "$work/$1.txt" || fail "$waited"
}
count() {
  local n
  n="$(grep -ac -- "$2" "$work/$1.txt" 2>/dev/null)"
  echo "${n:-0}"
}

# The screen a program's trace showed last (-1: the game without a menu).
shown() { grep -a "^menu " "$work/$1.trace.txt" 2>/dev/null | tail -1 | cut -d' ' -f2; }
at_screen() { [ "$(shown "$1")" = "$2" ]; }
# Waits up to two minutes until a program's trace last showed a menu screen: name, screen.
screen() {
  local name="$1" want="$2" pid
  eval "pid=\$pid_$name"
  wait_until -p "$pid" 120 "$name: screen $want" at_screen "$name" "$want" ||
    fail "$waited (the last was $(shown "$name"))"
}
# Status 0 when a count of lines (count's arguments) has gone beyond n: beyond n NAME PATTERN.
beyond() { [ "$(count "$2" "$3")" -gt "$1" ]; }

# Presses keys in a program's menus one at a time, each once the menus took the one before (a menu
# frame takes one key, a "keys:" trace line each): name, then the keys. A key that ends the program
# (a quit) returns at once: its caller checks the end.
press() {
  local name="$1" key n pid; shift
  eval "pid=\$pid_$name"
  for key in "$@"; do
    n="$(count "$name.trace" "^keys: ")"
    xdo "$name" key "$key"
    wait_until -p "$pid" 120 "$name: the menus to take the key $key on screen $(shown "$name")" \
      beyond "$n" "$name.trace" "^keys: " && continue
    gone "$pid" && return 0
    fail "$waited"
  done
}
# Presses keys in a program's menus, then waits for the screen they lead to: name, screen, keys.
to_screen() {
  local name="$1" want="$2"; shift 2
  press "$name" "$@"
  screen "$name" "$want"
}
# Presses a key once in the game without a menu, where it opens a screen (not a menu key: no
# "keys:" line), and waits until the trace shows that screen once more: name, key, screen.
hot_key() {
  local name="$1" key="$2" want="$3" n pid
  eval "pid=\$pid_$name"
  n="$(count "$name.trace" "^menu $want\$")"
  xdo "$name" key "$key"
  wait_until -p "$pid" 120 "$name: screen $want after the key $key" beyond "$n" "$name.trace" "^menu $want\$" ||
    fail "$waited"
}

# The titles, then Escape to the menus (xwait.sh): the program runs with KUV_KEY_WAIT_MS.
to_menus() {
  local name="$1" pid
  eval "pid=\$pid_$name"
  wait_for "$name.trace" "^mission: titles"
  escape_titles "$work/$name.trace.txt" "$pid" xdo "$name" || fail "$name: $waited"
  screen "$name" 0
}

# Waits up to a minute for a program to end, then checks its exit status 0.
ended() {
  local name="$1" pid
  eval "pid=\$pid_$name"
  wait_until 60 "$name to end" gone "$pid" || fail "$waited"
  wait "$pid" || fail "$name ended with status $?"
}

# Scan codes of the key feed for a text of digits and small letters.
scan_codes() {
  local text="$1" i out="" keys="1234567890qwertyuiopasdfghjklzxcvbnm"
  local codes=(2 3 4 5 6 7 8 9 10 11 16 17 18 19 20 21 22 23 24 25 30 31 32 33 34 35 36 37 38 44 45 46 47 48 49 50)
  for ((i = 0; i < ${#text}; i++)); do
    local rest="${keys%%"${text:i:1}"*}"
    out+=" ${codes[${#rest}]}"
  done
  echo "$out"
}
# The DOS programs' feed (KUV_KEYFEED) from the titles to the network screen with a new player:
# Escape, the main menu's Enter, a new player (its name typed; the game's is the default one), the
# network game.
feed_to_network() {
  printf '%s\n' "-1 1" "0 28" "1 28" "2 30 31 28" "4 80 28"
}
# The DOS programs' feed from the network screen to a served game: a new game over TCP/IP (the
# second medium) at a port typed over the default one, or over IPX (the first medium); the first
# map of the list, the parameters, start: udp PORT | ipx.
feed_serve() {
  case "$1" in
  udp) printf '%s\n' "8 80 28" "9 80 28" "12 80 14 14 14 14 14$(scan_codes "$2") 72 28" "16 28" "17 28" ;;
  ipx) printf '%s\n' "8 80 28" "9 28" "10 28" "16 28" "17 28" ;;
  esac
}

# Starts a program as the server of a network game through its menus, with a new player made there
# ("Host" in the windows, the feed's in the DOS programs, whose keys it walks), over TCP/IP on a
# free port typed in or over IPX (KUV_IPX_TUNNEL_PORT), on the first map of the list: name,
# program, medium (udp, the default, or ipx). Returns once its game runs; sets served_port to the
# UDP port the server took (a digit lost on the way would give another: the others join there).
serve_through_menus() {
  local name="$1" program="$2" medium="${3:-udp}" port pid
  port="$(free_port)"
  case "$(basename "$program")" in
  KuvWin*) serve_window "$name" "$program" "$medium" "$port" ;;
  *)
    { feed_to_network; feed_serve "$medium" "$port"; } >"$work/feed-$name"
    KUV_KEYFEED="$work/feed-$name" start_game "$name" "$program"
    ;;
  esac
  wait_for "$name.trace" "net server step: 5"
  screen "$name" -1
  eval "pid=\$pid_$name"
  served_port="$(ss -Huapn 2>/dev/null | grep "pid=$pid," | awk '{ print $4 }' | sed 's/.*://' | head -1)"
  [ -n "$served_port" ] || fail "$name has no UDP port"
}
# The same walk by keys to a window: name, program, medium, port.
serve_window() {
  local name="$1" program="$2" medium="$3" port="$4"
  KUV_KEY_WAIT_MS=60000 start_game "$name" "$program"
  to_menus "$name"
  # each group of keys waits for its screen: the main menu, the player list, a new player's name,
  # the game-type screen: network; new game; the medium (TCP/IP with its port); the map list; the
  # parameters
  to_screen "$name" 1 Return
  to_screen "$name" 2 Return
  press "$name" H o s t
  to_screen "$name" 4 Return
  press "$name" Down; to_screen "$name" 8 Return
  press "$name" Down; to_screen "$name" 9 Return
  if [ "$medium" = ipx ]; then
    to_screen "$name" 10 Return
    to_screen "$name" 16 Return
  else
    press "$name" Down; to_screen "$name" 12 Return
    press "$name" Down BackSpace BackSpace BackSpace BackSpace BackSpace
    press "$name" $(echo "$port" | sed 's/./& /g')
    # Up to the map list's row and Enter
    to_screen "$name" 16 Up Return
  fi
  to_screen "$name" 17 Return
  press "$name" Return
}
