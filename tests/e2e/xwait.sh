# Sourced by the end-to-end scripts: waits up to 20 s for a window whose name matches a pattern and
# prints its id. xdotool's own --sync wait gives up on an X error when a window it is looking at
# goes away meanwhile (SDL makes and drops a window while it starts), so each look is a fresh one.
wait_window() {
  local pattern="$1" id=""
  for _ in $(seq 200); do
    id="$(xdotool search --name "$pattern" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
