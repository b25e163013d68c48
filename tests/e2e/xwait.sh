# Sourced by the end-to-end scripts: waits up to 60 s for a window whose name matches a pattern and
# prints its id. xdotool's own --sync wait gives up on an X error when a window it is looking at
# goes away meanwhile (SDL makes and drops a window while it starts), so each look is a fresh one.
wait_window() {
  local pattern="$1" id=""
  for _ in $(seq 600); do
    id="$(xdotool search --name "$pattern" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a free display number chosen by the server itself and points DISPLAY at it; sets
# xvfb_pid for the caller's clean-up. Needs work (a folder) and fail (reports and exits) set.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.txt")"
  export DISPLAY=":$(head -1 "$work/display")"
}
