# The helpers the menu-driven runs of a Windows program share: Xvfb, the trace waits, screens reached
# by keys, the start through the titles, window grabs and the quit through the menus. Sourced after
# xwait.sh with d3 (the program, KuvWinD3 or KuvWinGL), mkdata and xgrab set, game_title when the
# window is not KuvWinD3's, movie_wait when the program plays its intro movie before the titles, and
# file_limit_kb when the program runs under a file-size limit of that many KiB (ulimit -f).

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }

run_start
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

# Waits until the trace has a line matching the pattern (up to seconds s, two minutes by default).
wait_trace() {
  local pattern="$1" s="${2:-120}"
  wait_until -p "$game_pid" "$s" "'$pattern' in the trace" grep -sq "$pattern" "$trace" || fail "$waited"
}

# The screen the trace showed last (-1: the game without a menu).
shown() { grep -a "^menu " "$trace" 2>/dev/null | tail -1 | cut -d' ' -f2; }

at_screen() { [ "$(shown)" = "$1" ]; }

# Waits until the trace shows the screen (up to seconds s, two minutes by default).
wait_screen() {
  local screen="$1" s="${2:-120}"
  wait_until -p "$game_pid" "$s" "screen $screen" at_screen "$screen" || fail "$waited (the last was $(shown))"
}

# How many keys the menus have taken (a "keys:" trace line each).
keys_taken() {
  local n
  n="$(grep -ac "^keys: " "$trace" 2>/dev/null)"
  echo "${n:-0}"
}

keys_beyond() { [ "$(keys_taken)" -gt "$1" ]; }

# Presses keys in the menus one at a time, each once the menus took the one before: a menu frame
# takes one key, so keys sent faster than the frames would be taken together. The last key may end
# the program (the quit screen's yes); its caller checks the end.
press() {
  local key n
  for key in "$@"; do
    n="$(keys_taken)"
    xdotool key "$key"
    wait_until -p "$game_pid" 120 "the menus to take the key $key on screen $(shown)" keys_beyond "$n" && continue
    gone "$game_pid" && return 0
    fail "$waited"
  done
}

# Presses keys in the menus, then waits for the screen they lead to.
to_screen() {
  local screen="$1"; shift
  press "$@"
  wait_screen "$screen"
}

# The sample data once (the player made in the first run stays), then the program started with its
# titles waiting KEY_WAIT_MS for a key, its window found and focused: launch KEY_WAIT_MS [ARGUMENT...];
# with file_limit_kb set, under that file-size limit.
launch() {
  if [ ! -d "$work/data" ]; then
    "$mkdata" "$work/data" >/dev/null || fail "mkdata"
    place_program "$d3" "$work/data"
  fi
  rm -f "$trace"
  # under a limit the program gets SIGXFSZ as a shell hands it on, at its default, also where the
  # run's starter ignores it
  local limit=()
  [ -n "${file_limit_kb:-}" ] && limit=(env --default-signal=XFSZ)
  (cd "$work/data" && { [ -z "${file_limit_kb:-}" ] || ulimit -f "$file_limit_kb"; } &&
    KUV_TRACE="$trace" KUV_KEY_WAIT_MS="$1" exec "${limit[@]}" "./$game_name" "${@:2}" >"$work/out-$game_name.txt" 2>&1) &
  game_pid=$!
  wait_window "$game_title" "$game_pid" || fail "$waited"
  focus_window "$window" "$game_pid" || fail "$waited"
}

# The titles, then Escape during a title's wait leads to the menus: start [ARGUMENT...].
start() {
  # the titles wait for Escape as long as a busy machine may take to send it
  launch 60000 "$@"
  wait_trace "^mission: titles"
  # a program that plays the intro movie first (movie_wait: its trace line) gets its keys after it
  [ -n "${movie_wait:-}" ] && wait_trace "$movie_wait"
  escape_titles "$trace" "$game_pid" || fail "$waited"
  wait_screen 0
}

# Grabs the window into a file; status 1 while the grab shows no picture.
grab_once() {
  "$xgrab" "$window" "$1" && "$xgrab" -compare "$1" "$1" 0 >/dev/null
}
grab() {
  wait_until -p "$game_pid" 60 "a picture in the window for $(basename "$1")" grab_once "$1" || fail "$waited"
}

# Grabs the window into OUT; status 0 when it differs from the picture REF (a mean difference over
# 0.5).
grab_differs() {
  grab "$2"
  ! "$xgrab" -compare "$1" "$2" 0.5 >/dev/null
}
# Grabs the window into OUT once it shows something other than the picture REF: the window shows a
# frame a moment after the game drew it. 1 when it still shows REF after s seconds (a minute by
# default).
grab_other() {
  local ref="$1" out="$2" s="${3:-60}"
  wait_until -p "$game_pid" "$s" "a picture other than $(basename "$ref")" grab_differs "$ref" "$out"
}

# Grabs the window into OUT; status 0 when it shows the picture REF within the limit (outside the
# optional rectangle X Y W H): grab_matches REF OUT LIMIT [X Y W H].
grab_matches() {
  local ref="$1" out="$2" limit="$3"; shift 3
  grab "$out"
  "$xgrab" -compare "$ref" "$out" "$limit" "$@" >/dev/null
}
# Grabs the window into OUT once it shows the picture REF within the limit (outside the optional
# rectangle X Y W H). 1 when it does not within a minute.
grab_alike() {
  wait_until -p "$game_pid" 60 "the picture $(basename "$1") in the window" grab_matches "$@"
}

# Grabs the window into OUT.next half a second after OUT; status 0 when they agree within the limit
# (outside the optional rectangle X Y W H); else the later one becomes OUT.
grabs_agree() {
  local limit="$1" out="$2"; shift 2
  sleep 0.5
  grab "$out.next"
  "$xgrab" -compare "$out" "$out.next" "$limit" "$@" >/dev/null && return 0
  mv "$out.next" "$out"
  return 1
}
# Grabs the window into OUT once two grabs a moment apart agree within the limit (outside the
# optional rectangle X Y W H): the window shows what the game draws now, not a frame of before.
grab_steady() {
  grab "$2"
  wait_until -p "$game_pid" 120 "the window to settle for $(basename "$2")" grabs_agree "$@" || fail "$waited"
}

# Grabs the window into OUT; status 0 when the status display's energy figures show in its
# bottom-left corner.
grab_shows_status() {
  local w h
  grab "$1"
  read -r w h <<<"$(image_size "$1")"
  [ "$("$xregion" -count "$1" 0 $((h - 40)) 80 40)" -gt 0 ]
}
# Grabs the mission's view into OUT once the status display shows: the window shows a frame a
# moment after the game drew it. Needs xregion.
grab_view() {
  wait_until -p "$game_pid" 120 "the status display in the window" grab_shows_status "$1" || fail "$waited"
}

# A new player ("pilot") starts the campaign list's first mission at the normal difficulty, or at the
# one named (0 easy, the difficulty screen's first row, 1 normal, 2 hard), and waits at its briefing;
# the mission expected in the trace is named (the list's Sng01, or another that KUV_CAMPAIGN_MISSION
# puts in its place).
start_campaign_as_new_player() {
  local mission="$1" difficulty="${2:-1}" rows=() i
  for ((i = 0; i < difficulty; i++)); do rows+=(Down); done
  start
  to_screen 1 Return
  to_screen 2 Return
  press p i l o t
  to_screen 4 Return
  to_screen 6 Return
  to_screen 7 Return
  grab "$work/difficulty.ppm" # a picture that is not the briefing
  press "${rows[@]}" Return
  wait_trace "^campaign: $mission at difficulty $difficulty"
  wait_trace "^briefing: $mission"
}

# From the mission's briefing into its view (the mission named).
leave_briefing_to_play() {
  xdotool key Return
  wait_trace "^briefing: left"
  wait_trace "^mission: $1 loaded in state 5"
  wait_trace "^state: 5 started"
  wait_screen -1
}

# The same, then from the briefing into the mission's view: play_campaign_as_new_player MISSION
# [DIFFICULTY].
play_campaign_as_new_player() {
  start_campaign_as_new_player "$@"
  leave_briefing_to_play "$1"
}

# The width and height of a grabbed image.
image_size() {
  head -2 "$1" | tail -1
}

# Quits through the main menu: Up to its last item and Enter open the quit screen (quit_screen, 42
# by default), Up and Enter choose "yes"; the program ends with status 0 after an orderly shut-down.
quit_from_menus() {
  to_screen "${quit_screen:-42}" Up Return
  press Up Return
  wait_until 120 "the program to end after the quit menu" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "exit status $rc"
  grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down"
}

# Leaves the game from the view: Escape opens the main menu, then the quit through it.
quit_from_mission() {
  xdotool key Escape
  wait_screen 0
  quit_from_menus
}
