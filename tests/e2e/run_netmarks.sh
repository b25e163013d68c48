#!/usr/bin/env bash
# The other players' markers and names in a network game of four windows, each on an X server of
# its own, joined from the command line to a scripted server: two pairs of players, each pair born
# 16 units apart facing each other, far from the other pair and with the server's player behind
# them. Each player's settings pick the marker it shows over the others: an arrow (KuvWinD3), a
# strip (KuvWinGL), a frame (KuvWinD3), none but the name (KuvWinGL). Each window's grab must show
# the player it faces in that player's colour: its name among the message lines and the chosen
# marker over the view. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C
d3="$1"; gl="$2"; peer="$3"; mkdata="$4"; netmarkset="$5"; xgrab="$6"; xregion="$7"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
show_skip="net pos:\|peer: pos\|^key \|net msg: "
. "$(dirname "$0")/netrun.sh"

port="$(free_port)"

# The players: program, birth x, y, facing (degrees), name, colour, marker over players, and the
# colour's RGB in the players' colour table. Each faces the next one of its pair.
players=(a b c d)
declare -A prog=([a]="$d3" [b]="$gl" [c]="$d3" [d]="$gl")
declare -A title=([a]="K.U.V. D3D" [b]="K.U.V. GL" [c]="K.U.V. D3D" [d]="K.U.V. GL")
declare -A birth=([a]="64 600 90" [b]="64 616 270" [c]="576 600 90" [d]="576 616 270")
declare -A name=([a]=Arrow [b]=Strip [c]=Frame [d]=Plain)
declare -A colour=([a]=14 [b]=11 [c]=6 [d]=4)
declare -A rgb=([a]="252 0 252" [b]="0 252 192" [c]="84 52 168" [d]="160 0 0")
declare -A marker=([a]=1 [b]=2 [c]=3 [d]=0)
declare -A shape=([1]=arrow [2]=strip [3]=frame [0]=none)
declare -A faces=([a]=b [b]=a [c]=d [d]=c)

# The X servers start one after the other while the sample set is written; then the server, and
# each program in its own copy of the set on its own X server.
"$mkdata" "$work/sample" >/dev/null &
mk=$!
pids+=("$mk")
declare -A dpy win
for p in "${players[@]}"; do
  new_xvfb "$p" 800x600x24
  xvfbs+=("$xvfb_pid")
  dpy[$p]="$new_display"
done
wait "$mk" || fail "mkdata"
start_peer server serve-udp Hills "$port" Server players:5 play
wait_for server "^peer: serving"
for p in "${players[@]}"; do
  cp -r "$work/sample" "$work/$p"
  place_program "${prog[$p]}" "$work/$p"
  # shellcheck disable=SC2086
  "$netmarkset" "$work/$p" ${birth[$p]} "${name[$p]}" "${colour[$p]}" "${marker[$p]}" 1 || fail "netmarkset $p"
  # one rendering thread each: the software GL's many would starve the other programs' frames
  (cd "$work/$p" && DISPLAY="${dpy[$p]}" LP_NUM_THREADS=1 KUV_TRACE="$work/$p.trace.txt" \
    exec "./$(basename "${prog[$p]}")" -NoSound -Join 127.0.0.1 "$port" >"$work/$p.txt" 2>&1) &
  pids+=($!)
done
for p in "${players[@]}"; do
  DISPLAY="${dpy[$p]}" wait_window "${title[$p]}" || fail "$p: $waited"
  win[$p]="$window"
done

# Each window, grabbed until it shows the player it faces: the name in the player's colour among
# the message lines and the marker chosen over the view (a frame drawn while the other's birth is
# not yet known, or under a passing flash of the palette, shows less).
declare -A done_
# Grabs each window not yet done once; status 0 when all have shown what they should.
all_shown() {
  local p o seen named from got left=0
  for p in "${players[@]}"; do
    [ -n "${done_[$p]:-}" ] && continue
    o="${faces[$p]}"
    if DISPLAY="${dpy[$p]}" "$xgrab" "${win[$p]}" "$work/$p.ppm" 2>/dev/null; then
      # shellcheck disable=SC2086
      seen="$("$xregion" -mark "$work/$p.ppm" ${rgb[$o]})" || fail "xregion $p"
      read -r _ named _ from _ _ _ got <<<"$seen"
      echo "$p sees ${name[$o]}: $seen" >>"$work/seen.txt"
      # the name line "Это '<name>'" puts the name five characters (40 pixels) in; a line that
      # begins with the name (the player's arrival in the game) must have scrolled away
      if [ "$named" -gt 0 ] && [ "$from" -ge 24 ] && [ "$got" = "${shape[${marker[$p]}]}" ]; then
        done_[$p]=1
        cp "$work/$p.ppm" "$work/$p.shown.ppm"
        continue
      fi
    fi
    left=$((left + 1))
  done
  [ "$left" -eq 0 ] && return 0
  # a round of grabs takes time from the players' programs on a busy machine: not too many
  sleep 0.4
  return 1
}
wait_until 120 "each window to show the player it faces" all_shown || echo "$waited"
for p in "${players[@]}"; do
  [ -n "${done_[$p]:-}" ] || fail "$p: no ${shape[${marker[$p]}]} and name of ${name[${faces[$p]}]} ($(grep -a "^$p " "$work/seen.txt" | tail -1))"
done
# the names went through the message log as each player's line
for p in "${players[@]}"; do
  grep -aq "net msg: .*'..${name[${faces[$p]}]}.'" "$work/$p.trace.txt" || fail "$p: no name line of ${name[${faces[$p]}]}"
done
echo "ok: each player sees the one it faces named and marked (arrow, strip, frame, name only)"
