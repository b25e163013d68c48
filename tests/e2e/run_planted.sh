#!/usr/bin/env bash
# Links another user of a shared game folder plants to make whoever saves next overwrite a file of
# his: the program (a Windows or a DOS one) takes a screenshot, makes a new player (the players' list saved, the
# last player's settings saved, the new one taken) and ends on SIGTERM (the last player, his settings
# and the machine's saved), with a symbolic link at the names beside each saved file that a
# temporary could be thought to take (users.dat.tmp, user2.cfg.tmp, user3.cfg.tmp, lastuser.dat.tmp,
# kuv.cfg.tmp and the screenshot's), at the next
# free screenshot name, at the settings files' own names (kuv.cfg, user2.cfg, user3.cfg) and, in
# starts of their own, at the lock and at the players' files (users.dat, lastuser.dat). Each link
# names a file outside the folder, the player's own kept private (0600 in a 0700 folder) and holding
# keys the programs know (the names, a message, the modem's start) with marked values beside lines
# no settings know, or a name that is not there; two runs swap which. The program reads no file
# through a link: the settings files and the players' files each are passed over as missing with a
# line naming them; leaves each link beside a saved file as it is, unfollowed and unsaid, and makes
# the save under a temporary name of its own, none left at the end; saves each settings file in its link's place as a plain file, keeping none of the linked
# file's lines, with a line naming it; passes the screenshot name a link takes over for the next;
# refuses to start beside a link in the lock's place, saying why; and no file a link names is
# written or made, nor any of its values copied into the folder, nor anything else lost. A last
# start with the machine's settings made read-only and the last player's shut to others: the
# player's file is saved and stays shut, the machine's is not replaced, with a line that says so.
#   run_planted.sh PROGRAM mkdata newplayer
# A Windows program (KuvWinD3, KuvWinGL) is run under Xvfb and given its keys through the window;
# a DOS program (KuvMMX, Kuv) runs without a window on a key feed. Exit 77 (skipped) only when a
# Windows program's Xvfb is missing.
set -u
. "$(dirname "$0")/xwait.sh"
program="$1"; mkdata="$2"; newplayer="$3"
name="$(basename "$program")"
case "$name" in
  KuvMMX) kind=dos; ext=pcx; export KUV_VDOS_MMX=1 ;;
  Kuv) kind=dos; ext=pcx; export KUV_VDOS_MMX=0 ;;
  KuvWinGL) kind=win; ext=TGA; game_title="K.U.V. GL" ;;
  *) kind=win; ext=TGA ;;
esac

if [ "$kind" = win ]; then
  # the menu-driven runs' start: Xvfb, $work, the clean-up, fail and the screens' waits
  d3="$program"
  . "$(dirname "$0")/gamerun.sh"
else
  run_start
  fail() {
    echo "FAIL: $*"
    for f in "$work"/out-*.txt "$work/data/trace.txt"; do [ -f "$f" ] && { echo "--- $f"; tail -30 "$f"; }; done
    exit 1
  }
  export KUV_HEADLESS=1 SDL_AUDIODRIVER=dummy
  unset KUV_COM1 KUV_COM2 KUV_COM3 KUV_COM4 VIPPORT KUV_VDOS_HELMET
  trace="$work/data/trace.txt"
fi
data="$work/data"
victims="$work/victims"
out="$work/out-$name.txt" # the name gamerun.sh's launch writes to

# The names a link is planted at: beside each saved file, the screenshot's after the taken name, and
# the next free screenshot name, which the shot passes over.
temps=(users.dat.tmp user2.cfg.tmp user3.cfg.tmp lastuser.dat.tmp kuv.cfg.tmp "KUV10001.$ext.tmp")
taken="KUV10000.$ext"
# The settings files saved in a run, at whose own names a link is planted: the machine's, the last
# player's (saved as the new player is taken) and the new player's.
own=(kuv.cfg user2.cfg user3.cfg)
own_line() { echo "$1: a symbolic link in the file's place, not followed: none of its lines kept"; }
# The line of a link at a file the program reads and saves again, passed over when it would be read.
read_line() { echo "$1: a symbolic link in the file's place, not followed: passed over as a missing file"; }
# Marks the values of the links' files, which no file of the game folder may come to hold; no longer
# than a player's name (15 characters), so that a name taken whole holds it.
secret="planted-secret"
lock_line="KUV_WGClass.lock: a symbolic link stands in the lock's place, never followed, so the lock counts as held: remove the link if no copy runs"

# A fresh data folder with two players, the second of whom played last (his file is user2.cfg), and
# an empty folder of the links' files, shut to others as a player's private folder is.
fresh_data() {
  rm -rf "$data" "$victims"
  mkdir -p "$victims"
  chmod 700 "$victims"
  "$mkdata" "$data" >/dev/null || fail "mkdata"
  place_program "$program" "$data"
  "$newplayer" "$data" first second || fail "newplayer"
  printf '\001\000\000\000' >"$data/lastuser.dat"
}

# plant_link NAME EXISTING: a link at NAME in the data folder to a file outside it, shut to others,
# that holds its own lines, which no settings know, and the keys of the players' and the machine's
# settings with marked values (EXISTING 1), or to a name that is not there (0).
plant_link() {
  if [ "$2" = 1 ]; then
    {
      printf 'kept: %s\r\nsecret Key %s-%s\r\n' "$1" "$secret" "$1"
      printf 'net PlayerName "%s"\r\nnet HostName "%s"\r\n' "$secret" "$secret"
      printf 'net Message1 "%s message"\r\nnet ModemInitStr "%s"\r\n' "$secret" "$secret"
    } >"$victims/$1"
    chmod 600 "$victims/$1"
    ln -s "$victims/$1" "$data/$1"
  else
    ln -s "$victims/missing-$1" "$data/$1"
  fi
}

# The links' files as they are: each one's name, permissions and text, and nothing made beside them.
victims_now() {
  (cd "$victims" && for f in *; do [ -e "$f" ] && echo "$f $(stat -c %a "$f") $(md5sum <"$f")"; done)
}

# The players' files and the settings, as they are now.
players_files() {
  (cd "$data" && md5sum users.dat user*.cfg lastuser.dat kuv.cfg 2>/dev/null)
}

# Starts the program in the data folder, to its key feed's or its keys' new player; leaves it running.
run_to_new_player() {
  rm -f "$trace"
  if [ "$kind" = dos ]; then
    # titles -> Esc; the main menu: F12 (the screenshot), Enter (the players); the third row, Enter
    # (a new player); "pilot", Enter
    printf -- '-1 1\n0 88 28\n1 4 28\n2 25 23 38 24 20 28\n' >"$work/feed.txt"
    (cd "$data" && KUV_KEYFEED="$work/feed.txt" KUV_TRACE="$trace" exec "./$name" >"$out" 2>&1) &
    game_pid=$!
    wait_until -p "$game_pid" 300 "$name to show the screenshot taken" grep -sq "^screenshot: taken" "$trace" ||
      fail "$waited"
    wait_until -p "$game_pid" 300 "$name to show the game menu of the new player" grep -sqx "menu 4" "$trace" ||
      fail "$waited"
  else
    # the titles, Escape, the main menu (gamerun.sh); F12 (the screenshot)
    start
    xdotool key F12
    wait_trace "^screenshot: taken"
    to_screen 1 Return
    press 3
    to_screen 2 Return
    press p i l o t
    to_screen 4 Return
  fi
}

# One run: links planted at every name, those of even place (or odd, with first 1) to files.
planted_run() {
  local first="$1" i=0 at existing before
  fresh_data
  for at in "${temps[@]}" "$taken" "${own[@]}"; do
    existing=$(((i + first) % 2))
    plant_link "$at" "$existing"
    i=$((i + 1))
  done
  before="$(victims_now)"
  run_to_new_player
  ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  game_pid=""

  for at in "${temps[@]}"; do
    [ -L "$data/$at" ] || fail "run $first: the link at $at was not left as it was"
    grep -qF "$at" "$out" && fail "run $first: a line names $at"
    left="$(cd "$data" && ls -d "${at%.tmp}".*.tmp 2>/dev/null)" && fail "run $first: a temporary left: $left"
  done
  for at in "${own[@]}"; do
    [ "$(grep -cxF "$(read_line "$at")" "$out")" = 1 ] || fail "run $first: not one line for the read of $at"
    [ "$(grep -cxF "$(own_line "$at")" "$out")" = 1 ] || fail "run $first: not one line for the link at $at"
  done
  [ "$(victims_now)" = "$before" ] || fail "run $first: a file a link names was written or made:
$(victims_now)"
  leaked="$(grep -rlF "$secret" "$data")" && fail "run $first: a linked file's lines or values were copied into $leaked"
  [ -L "$data/$taken" ] || fail "run $first: the screenshot went over the link at $taken"
  [ -f "$data/KUV10001.$ext" ] && [ ! -L "$data/KUV10001.$ext" ] && [ -s "$data/KUV10001.$ext" ] ||
    fail "run $first: no screenshot KUV10001.$ext beside the link at $taken"
  for f in users.dat user2.cfg user3.cfg lastuser.dat kuv.cfg; do
    [ -f "$data/$f" ] && [ ! -L "$data/$f" ] || fail "run $first: $f was not saved as a plain file"
  done
  [ "$(stat -c %s "$data/users.dat")" = 672 ] || fail "run $first: users.dat is not the eight players' 672 bytes"
  [ "$(tr -c 'a-z' '\n' <"$data/users.dat" | grep -cx 'first\|second\|pilot')" = 3 ] ||
    fail "run $first: users.dat does not hold the players first, second and pilot"
  [ "$(od -An -tx1 "$data/lastuser.dat" | tr -d ' ')" = 02000000 ] ||
    fail "run $first: lastuser.dat does not name the new player"
  grep -q "^controls " "$data/user2.cfg" || fail "run $first: user2.cfg holds no settings"
  grep -q "^controls " "$data/user3.cfg" || fail "run $first: user3.cfg holds no settings"
  grep -q "^net ComPortNum" "$data/kuv.cfg" || fail "run $first: kuv.cfg holds no settings"
  grep -q "not saved\|not a plain file\|not written" "$out" && fail "run $first: a save failed"
  echo "$name: run $first: ${#temps[@]} links beside the files left alone, $(grep -c "passed over as a missing file" "$out") passed over, $(grep -c "none of its lines kept" "$out") replaced, every save made"
}

# A start with links at the players' list and the last player's number, to the player's own copies
# outside the folder (0600 in a 0700 folder) that name two players by the marked name, the second of
# whom played last: neither is read, each is passed over as missing with its line, so the new player
# is the list's only one, saved in a plain users.dat with none of the copies' names, and lastuser.dat
# names him; the copies stay as they were.
list_run() {
  local before names
  fresh_data
  "$newplayer" "$victims" "$secret" "$secret-2" || fail "newplayer of the private list"
  printf '\001\000\000\000' >"$victims/lastuser.dat"
  for f in users.dat lastuser.dat; do
    chmod 600 "$victims/$f"
    rm -f "$data/$f"
    ln -s "$victims/$f" "$data/$f"
  done
  before="$(victims_now)"
  run_to_new_player
  ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  game_pid=""

  for f in users.dat lastuser.dat; do
    [ "$(grep -cxF "$(read_line "$f")" "$out")" = 1 ] || fail "players: not one line for the read of $f"
    [ -f "$data/$f" ] && [ ! -L "$data/$f" ] || fail "players: $f was not saved as a plain file"
  done
  [ "$(victims_now)" = "$before" ] || fail "players: the private list was written:
$(victims_now)"
  leaked="$(grep -rlF "$secret" "$data")" && fail "players: the private list's names were copied into $leaked"
  # the names: the first 16 bytes of each player's 84
  names="$(for slot in 0 1 2 3 4 5 6 7; do
    dd if="$data/users.dat" bs=1 skip=$((slot * 84)) count=16 2>/dev/null | tr -d '\000'
    echo
  done | grep . | tr '\n' ' ')"
  [ "$names" = "pilot " ] || fail "players: users.dat holds the players '$names', not the new player alone"
  [ "$(od -An -tx1 "$data/lastuser.dat" | tr -d ' ')" = 02000000 ] ||
    fail "players: lastuser.dat does not name the new player"
  echo "$name: links at users.dat and lastuser.dat passed over, the new player saved alone"
}

# A start with the machine's settings read-only (0444) and the last player's shut to others (0600),
# each with a line of its own: the player's file is saved with its line and stays 0600; the machine's
# is not replaced, stays 0444 as it was, and each of its saves says why in a line.
mode_run() {
  local kept
  fresh_data
  printf 'own Line 1\r\n' >"$data/kuv.cfg"
  printf 'own Line 2\r\n' >"$data/user2.cfg"
  chmod 444 "$data/kuv.cfg"
  chmod 600 "$data/user2.cfg"
  kept="$(md5sum <"$data/kuv.cfg")"
  run_to_new_player
  ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  game_pid=""

  [ "$(stat -c %a "$data/kuv.cfg")" = 444 ] || fail "modes: kuv.cfg is no longer 0444"
  [ "$(md5sum <"$data/kuv.cfg")" = "$kept" ] || fail "modes: the read-only kuv.cfg was replaced"
  grep -qxF "kuv.cfg: not writable, not saved" "$out" || fail "modes: no line says kuv.cfg was not saved"
  grep "not writable" "$out" | grep -vqxF "kuv.cfg: not writable, not saved" &&
    fail "modes: another file was not saved: $(grep "not writable" "$out")"
  [ "$(stat -c %a "$data/user2.cfg")" = 600 ] || fail "modes: user2.cfg is no longer 0600"
  grep -q "^controls " "$data/user2.cfg" || fail "modes: user2.cfg holds no settings"
  grep -q "^own Line 2" "$data/user2.cfg" || fail "modes: user2.cfg lost its own line"
  echo "$name: a read-only kuv.cfg is kept, a user2.cfg shut to others is saved and stays shut"
}

# A start beside a link in the lock's place, to a file or to a missing name: the program says why
# and that one copy runs, and ends (status 0) before it loads anything or touches a file.
lock_run() {
  local existing="$1" before files rc
  fresh_data
  plant_link KUV_WGClass.lock "$existing"
  before="$(victims_now)"
  files="$(players_files)"
  if [ "$kind" = dos ]; then
    (cd "$data" && exec "./$name" >"$out" 2>&1) &
  else
    (cd "$data" && KUV_HEADLESS=1 exec "./$name" >"$out" 2>&1) &
  fi
  game_pid=$!
  wait_until 120 "$name beside the lock's link to end" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; rc=$?; game_pid=""
  [ $rc = 0 ] || fail "lock $existing: $name ended with status $rc"
  grep -qxF "$lock_line" "$out" || fail "lock $existing: $name did not say why the lock counts as held"
  grep -qx "K.U.V. Error: Only one instance allowed" "$out" || fail "lock $existing: $name did not refuse to start"
  grep -q "Game loading" "$out" && fail "lock $existing: $name started loading"
  [ "$(victims_now)" = "$before" ] || fail "lock $existing: the file the lock's link names was written or made"
  [ -L "$data/KUV_WGClass.lock" ] || fail "lock $existing: the lock's link was taken away"
  [ "$(players_files)" = "$files" ] || fail "lock $existing: the players' files changed"
  echo "$name: a link in the lock's place ($([ "$existing" = 1 ] && echo "to a file" || echo "to a missing name")) counts as held"
}

lock_run 1
lock_run 0
planted_run 0
planted_run 1
list_run
mode_run
echo "ok: $name never follows a planted link"
