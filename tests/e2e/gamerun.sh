# The helpers the menu-driven runs of a Windows program share: Xvfb, the trace waits, screens reached
# by keys, the start through the titles, window grabs and the quit through the menus. Sourced after
# xwait.sh with d3 (the program, KuvWinD3 or KuvWinGL), mkdata and xgrab set, game_title when the
# window is not KuvWinD3's, and movie_wait when the program plays its intro movie before the titles.

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt "$work/data/trace.txt"; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
  exit 1
}

start_xvfb
# no sound device: the game must run silent rather than end
export SDL_AUDIODRIVER=none
trace="$work/data/trace.txt"
game_name="$(basename "$d3")"
game_title="${game_title:-K.U.V. D3D}"

# Waits until the trace has a line matching the pattern (up to seconds s, 20 by default).
wait_trace() {
  local pattern="$1" s="${2:-20}"
  for _ in $(seq $((s * 10))); do
    grep -q "$pattern" "$trace" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for '$pattern'"
    sleep 0.1
  done
  fail "no '$pattern' in the trace"
}

# Presses keys until the screen named in the trace is shown (a key may arrive between frames and
# be cleared with them on a busy machine).
to_screen() {
  local screen="$1"; shift
  for _ in 1 2 3 4 5; do
    xdotool key --delay 300 "$@"
    for _ in $(seq 30); do
      [ "$(grep "^menu " "$trace" | tail -1)" = "menu $screen" ] && return 0
      sleep 0.1
    done
  done
  fail "keys $* did not lead to screen $screen"
}

# Presses a key until the trace has a line matching the pattern: a key that arrives while a screen
# is still being set up is cleared with it on a busy machine.
key_until() {
  local pattern="$1" key="$2"
  for _ in 1 2 3 4 5; do
    xdotool key "$key"
    for _ in $(seq 30); do
      grep -q "$pattern" "$trace" 2>/dev/null && return 0
      sleep 0.1
    done
  done
  fail "key $key did not lead to '$pattern'"
}

# The sample data once (the player made in the first run stays), the titles, then Escape during a title's wait leads to the menus.
start() {
  if [ ! -d "$work/data" ]; then
    "$mkdata" "$work/data" >/dev/null || fail "mkdata"
    cp "$d3" "$work/data/"
  fi
  rm -f "$trace"
  (cd "$work/data" && KUV_TRACE="$trace" exec "./$game_name" >"$work/out-$game_name.txt" 2>&1) &
  game_pid=$!
  window="$(wait_window "$game_title")"
  [ -n "$window" ] || fail "no window titled $game_title"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  wait_trace "^mission: titles"
  # a program that plays the intro movie first (movie_wait: its trace line) gets its keys after it
  [ -n "${movie_wait:-}" ] && wait_trace "$movie_wait" 30
  local why
  why="$(escape_titles "$trace")" || fail "$why"
  wait_trace "^menu 0"
}

grab() {
  for _ in $(seq 100); do
    "$xgrab" "$window" "$1" && "$xgrab" -compare "$1" "$1" 0 >/dev/null && return 0
    sleep 0.1
  done
  fail "the window shows nothing for $1"
}

# A new player ("pilot") starts the campaign list's first mission at the normal difficulty and waits
# at its briefing; the mission expected in the trace is named (the list's Sng01, or another that
# KUV_CAMPAIGN_MISSION puts in its place).
start_campaign_as_new_player() {
  local mission="$1"
  start
  to_screen 1 Return
  to_screen 2 Return
  sleep 0.5 # the name's screen clears the keys that arrive while it is set up
  xdotool type --delay 200 pilot
  to_screen 4 Return
  to_screen 6 Return
  to_screen 7 Return
  sleep 1 # the difficulty screen is set up
  xdotool key --delay 300 Down
  sleep 0.5
  key_until "^campaign: " Return
  wait_trace "^campaign: $mission at difficulty 1"
  wait_trace "^briefing: $mission"
}

# The same, then from the briefing into the mission's view.
play_campaign_as_new_player() {
  local mission="$1"
  start_campaign_as_new_player "$mission"
  key_until "^briefing: left" Return
  wait_trace "^mission: $mission loaded in state 5" 60
  wait_trace "^menu -1"
}

# The width and height of a grabbed image.
image_size() {
  head -2 "$1" | tail -1
}

# Leaves the game from the view: Escape opens the main menu, its last item the quit screen, yes.
quit_from_mission() {
  to_screen 0 Escape
  sleep 0.5 # the main menu clears the keys that arrive while it is set up
  # a lost Up leaves "no" chosen and the main menu back: the quit screen again
  for _ in 1 2 3; do
    to_screen 42 Up Return
    xdotool key --delay 300 Up Return
    for _ in $(seq 50); do
      kill -0 "$game_pid" 2>/dev/null || break
      [ "$(grep "^menu " "$trace" | tail -1)" = "menu 42" ] || break
      sleep 0.1
    done
    [ "$(grep "^menu " "$trace" | tail -1)" = "menu 0" ] || break
  done
  for _ in $(seq 150); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "the program did not end after the quit menu"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down"
}
