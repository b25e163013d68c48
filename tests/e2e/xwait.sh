# Sourced by the end-to-end scripts that start X servers and windows; brings the wall-clock waits
# (wait.sh) with it.
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# No sound device in these runs: the programs must run silent rather than end, and probing the
# host's sound servers from a display-less machine only costs time.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-none}"

# Status 0 when a window whose name matches the pattern is there; sets `window` to its id:
# window_named PATTERN [xdotool search's options]. xdotool's own --sync wait gives up on an X error
# when a window it is looking at goes away meanwhile (SDL makes and drops a window while it starts),
# so each look is a fresh one.
window_named() {
  local pattern="$1"; shift
  window="$(xdotool search "$@" --name "$pattern" 2>/dev/null | head -1)"
  [ -n "$window" ]
}

# wait_window PATTERN [PID]: waits up to two minutes for a window whose name matches the pattern
# and sets `window` to its id; given the program's process id, it stops when the program ends
# first. Status 1 with `waited` saying why when no window showed.
wait_window() {
  local watch=()
  [ -n "${2:-}" ] && watch=(-p "$2")
  wait_until "${watch[@]}" 120 "a window titled '$1'" window_named "$1"
}

# Status 0 once the window has the keyboard's focus: asks for it and looks. xdotool's --sync wait
# would wait for ever for a window that cannot take the focus yet (one not yet mapped): it is
# bounded here, and asked again on the next look.
window_focused() {
  timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# focus_window WINDOW [PID]: gives the window the keyboard's focus, waiting up to a minute for it
# to take it (no longer than the program PID runs). Status 1 with `waited` saying why otherwise.
focus_window() {
  local watch=()
  [ -n "${2:-}" ] && watch=(-p "$2")
  wait_until "${watch[@]}" 60 "the window $1 to take the keyboard's focus" window_focused "$1"
}

# Starts an X server on a free display number chosen by the server itself, its number written to
# work/NAME.display and its messages to work/NAME.xvfb.log: sets xvfb_pid and new_display (":N").
# The screen is 1024x768x24 unless SCREEN (WxHxD) says otherwise: new_xvfb NAME [SCREEN].
# Needs work (a folder) and fail (reports and exits) set.
new_xvfb() {
  local name="$1" screen="${2:-1024x768x24}"
  # a number left by an earlier server of the same name must not pass for the new one's
  rm -f "$work/$name.display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/$name.display" >"$work/$name.xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_until -p "$xvfb_pid" 60 "Xvfb to start" test -s "$work/$name.display" ||
    fail "$waited: $(cat "$work/$name.xvfb.log")"
  new_display=":$(head -1 "$work/$name.display")"
}

# Starts Xvfb (new_xvfb) for the run's one program and points DISPLAY at it, where the program opens
# its window whatever the caller's environment asked (KUV_HEADLESS); sets xvfb_pid for the caller's
# clean-up.
start_xvfb() {
  new_xvfb x "$@"
  export DISPLAY="$new_display"
  unset KUV_HEADLESS
}

# The game opens with its title pictures and then plays a demo; Escape during a title's wait for a
# key leads to the menus instead. A key from before the wait does not count, so Escape goes once the
# trace shows the first title's wait (run the program with KUV_KEY_WAIT_MS long enough for a busy
# machine to send it). usage: escape_titles TRACE PID [COMMAND...]: PID is the program's, COMMAND
# takes xdotool's arguments (xdotool itself by default). Status 1 with `waited` saying why when the
# menus did not come.
escape_titles() {
  local trace="$1" pid="$2"; shift 2
  [ $# -gt 0 ] || set -- xdotool
  wait_until -p "$pid" 120 "the titles' wait for a key" grep -sq "^wait: " "$trace" || return 1
  "$@" key Escape
  wait_until -p "$pid" 120 "the menus after Escape during the titles" \
    grep -sq "^mission: static screen loaded\|^mission: unload" "$trace" || return 1
  grep -q "^mission: static screen loaded" "$trace" && return 0
  waited="the titles ended before Escape reached them"
  return 1
}
