# No sound device in these runs: the programs must run silent rather than end, and probing the
# host's sound servers from a display-less machine only costs time.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-none}"

# Sourced by the end-to-end scripts: waits up to 60 s for a window whose name matches a pattern and
# prints its id; given the program's process id, it stops (and says so on stderr) when the program
# ends first. xdotool's own --sync wait gives up on an X error when a window it is looking at goes
# away meanwhile (SDL makes and drops a window while it starts), so each look is a fresh one.
wait_window() {
  local pattern="$1" pid="${2:-}" id=""
  for _ in $(seq 600); do
    id="$(xdotool search --name "$pattern" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended before a window titled '$pattern' showed" >&2
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# Starts an X server on a free display number chosen by the server itself, its number written to
# work/NAME.display and its messages to work/NAME.xvfb.log: sets xvfb_pid and new_display (":N").
# Needs work (a folder) and fail (reports and exits) set.
new_xvfb() {
  local name="$1"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$name.display" >"$work/$name.xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$work/$name.display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/$name.display" ] || fail "Xvfb did not start: $(cat "$work/$name.xvfb.log")"
  new_display=":$(head -1 "$work/$name.display")"
}

# Starts Xvfb (new_xvfb) for the run's one program and points DISPLAY at it; sets xvfb_pid for the
# caller's clean-up.
start_xvfb() {
  new_xvfb x
  export DISPLAY="$new_display"
}

# The game opens with its title pictures and then plays a demo; Escape during a title's wait for a
# key leads to the menus instead. A key from before the wait does not count, so Escape goes once the
# trace shows the first title's wait (run the program with KUV_KEY_WAIT_MS long enough for a busy
# machine to send it). usage: escape_titles TRACE [COMMAND...]: COMMAND takes
# xdotool's arguments (xdotool itself by default). On failure prints why and returns 1.
escape_titles() {
  local trace="$1"; shift
  [ $# -gt 0 ] || set -- xdotool
  for _ in $(seq 600); do
    grep -aq "^wait: " "$trace" 2>/dev/null && break
    sleep 0.1
  done
  grep -aq "^wait: " "$trace" 2>/dev/null || { echo "the titles never waited for a key"; return 1; }
  "$@" key Escape
  for _ in $(seq 600); do
    grep -aq "^mission: static screen loaded" "$trace" 2>/dev/null && return 0
    grep -aq "^mission: unload" "$trace" 2>/dev/null && { echo "the titles ended before Escape reached them"; return 1; }
    sleep 0.1
  done
  echo "Escape during the titles did not lead to the menus"
  return 1
}
