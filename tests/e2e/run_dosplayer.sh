#!/usr/bin/env bash
# A player's settings put in force by a DOS program (KuvMMX or Kuv) on the sample data without a
# window: at the start with the last player, and when another player is chosen in the menus. Each
# case starts the program with a key feed that leaves the titles for the menus and quits through
# them; the trace shows the video mode in force whenever it changes ("video: ID WxH"), the screens
# and the head tracker's hook, and the run's transcript of those must be the one written below:
# - vesa: the player's file names VESA2 640x480: the program shows it from the start;
# - iglasses: the file names the i-glasses! mono mode with head tracking on, the tracker on COM1
#   (KUV_COM1=iglasses, the machine's scripted tracker; kuv.cfg names its port): the tracker starts
#   with the mode at the start, stops while the intro movie plays in plain VGA and starts again;
# - switch: two players, the last one's file names plain VGA, the other's VESA2 640x480: choosing
#   him (ИГРА, ВЫБЕРИТЕ ИГРОКА) switches to his mode, choosing the first again back to VGA;
# - unavailable: the file names VESA2 640x480 and the program is started with -NoVESA2, which lists
#   no VESA2 mode: plain VGA stays in force and the program runs and ends in order.
# Every run ends in order, and in the first three the players' files it saved name their modes.
#   run_dosplayer.sh PROGRAM mkdata newplayer
set -u
. "$(dirname "$0")/wait.sh"
prog="$1"; mkdata="$2"; newplayer="$3"
. "$(dirname "$0")/dosfeedrun.sh"

# The scan codes of the keys the feeds press.
esc=1; enter=28; up=72; down=80
# Out of the titles into the main menu; out of the main menu (its cursor on ИГРА) through the quit
# screen.
to_menus="-1 $esc"
to_quit="0 $down $down $down $enter
41 $up $enter"

# The lines of a run's trace that the transcript keeps.
transcript() { grep -a -e '^menu ' -e '^video: ' -e '^headtrack: ' "$1"; }

# A data folder of its own for CASE with the players named: the sample data, the players (the first
# one brought back at the start); the settings files are the case's.
data() {
  local case="$1"; shift
  "$mkdata" "$work/$case" >/dev/null || fail "mkdata"
  "$newplayer" "$work/$case" "$@" || fail "newplayer"
}

# A player's settings file (SLOT counts from 1) of CASE with the lines given, as a program writes them.
settings() {
  local case="$1" slot="$2"; shift 2
  printf '%s\r\n' "$@" >"$work/$case/user$slot.cfg"
}

# run CASE FEED [VARIABLE=VALUE...] [-- OPTION...]: the program of CASE's folder, without sound,
# with the feed between the way into the menus and the way out, the environment and the options,
# to its end (feed_run).
run() {
  local case="$1" feed="$2"; shift 2
  printf '%s\n' "$to_menus" "$feed" "$to_quit" | grep -v '^$' >"$work/feed-$case.txt"
  local env=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  feed_run "$case" "$work/$case" "${env[@]}" -- -NoSound "$@"
}

# saved CASE SLOT MODE: the player's file the run saved names MODE.
saved() {
  grep -aqx "graphics VideoMode *$3"$'\r' "$work/$1/user$2.cfg" ||
    fail "$name ($1): player $2's saved file does not name $3:"$'\n'"$(cat "$work/$1/user$2.cfg")"
}

vga="video: VGA_320x200 320x200"
vesa="video: VESA2_640x480 640x480"
quit="menu 0
menu 41"

# ---- The last player's VESA2 mode from the start.
data vesa Ann
settings vesa 1 "graphics VideoMode            VESA2_640x480"
want vesa <<EOF
$vesa
menu -1
$quit
EOF
run vesa ""
saved vesa 1 VESA2_640x480

# ---- The i-glasses! mode with head tracking: the tracker starts with the mode at the start, and
# again when the mode comes back after the intro movie.
data iglasses Ann
printf '%s\r\n' "iGlasses ComPortNum         1" "iGlasses ComPortAddr        0x3F8" "iGlasses ComPortIRQ         4" \
  >"$work/iglasses/kuv.cfg"
settings iglasses 1 "graphics VideoMode            iGlassesMono" "iGlasses HeadTracking         1"
want iglasses <<EOF
headtrack: on
headtrack: off
headtrack: on
video: iGlassesMono 320x200
menu -1
$quit
EOF
run iglasses "" KUV_COM1=iglasses
saved iglasses 1 iGlassesMono
grep -aqx "iGlasses HeadTracking *1"$'\r' "$work/iglasses/user1.cfg" ||
  fail "$name (iglasses): head tracking is not saved on:"$'\n'"$(cat "$work/iglasses/user1.cfg")"

# ---- Another player chosen in the menus: his mode, then the first one's again.
data switch Ann Bob
settings switch 1 "graphics VideoMode            VGA_320x200"
settings switch 2 "graphics VideoMode            VESA2_640x480"
want switch <<EOF
$vga
menu -1
menu 0
menu 1
$vesa
menu 4
menu 1
$vga
menu 4
menu 1
$quit
EOF
run switch "0 $enter
1 $down $enter
4 $esc
1 $up $enter
4 $esc
1 $esc"
saved switch 1 VGA_320x200
saved switch 2 VESA2_640x480

# ---- VESA2 not there: plain VGA stays in force.
data unavailable Ann
settings unavailable 1 "graphics VideoMode            VESA2_640x480"
want unavailable <<EOF
$vga
menu -1
$quit
EOF
run unavailable "" -- -NoVESA2

echo "ok: $name puts a player's video mode and head tracking in force at the start and on a change of player"
