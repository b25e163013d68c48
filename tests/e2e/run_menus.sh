#!/usr/bin/env bash
# The menus as a player walks them, under Xvfb on the sample data: both Windows programs show the
# same main menu; in KuvWinD3 a new player is created by typing a name, the game-type screen is
# reached, and Escape back to the main menu and its exit item quit the program, which keeps the
# player in users.dat. Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; gl="$2"; mkdata="$3"; xgrab="$4"
. "$(dirname "$0")/gamerun.sh"

# The main menu's pulsing cursor bar on its first item.
cursor="16 40 200 30"

# KuvWinD3: the main menu, a new player, the game-type screen, back out and quit.
start
grab_steady 0.05 "$work/main-d3.ppm" $cursor
to_screen 1 Return
grab_other "$work/main-d3.ppm" "$work/list.ppm" || fail "Enter did not open the player list"
to_screen 2 Return
press t e s t e r
to_screen 4 Return
grab_other "$work/list.ppm" "$work/game.ppm" || fail "the name did not lead to the game screen"
to_screen 0 Escape Escape
grab_alike "$work/main-d3.ppm" "$work/back.ppm" 0.05 $cursor || fail "Escape twice did not lead back to the main menu"
quit_from_menus
head -c 7 "$work/data/users.dat" | cmp -s - <(printf 'tester\0') || fail "users.dat does not hold the new player"
cmp -s "$work/data/lastuser.dat" <(printf '\0\0\0\0') || fail "lastuser.dat does not name slot 0"

# KuvWinGL shows the same main menu (within blending tolerance) and quits through it as well.
rm -rf "$work/data"
d3="$gl"; game_name="$(basename "$gl")"; game_title="K.U.V. GL"
start
grab_steady 0.05 "$work/main-gl.ppm" $cursor
# the menus lie over the scaled static picture, which the two renderers filter differently
"$xgrab" -compare "$work/main-d3.ppm" "$work/main-gl.ppm" 3.0 $cursor || fail "the two programs' main menus differ"
quit_from_menus
echo "ok: menus"
