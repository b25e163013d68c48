#!/usr/bin/env bash
# A file-size limit (ulimit -f) below a screenshot's size and above the settings files' sizes: the
# program (a Windows or a DOS one, in its window under Xvfb) takes a screenshot with its key and quits
# through the menus. The screenshot's write fails with one line that names it and says why ("File too
# large"), and leaves neither the picture nor its temporary; the program goes on, ends in order with
# status 0 and saves the machine's settings, the player's and the last player, which fit under the
# limit. Without the signal ignored, the limit ended the program at the screenshot with nothing saved.
#   run_sizelimit.sh PROGRAM mkdata newplayer
# Exit 77 (skipped) only when Xvfb is missing.
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; newplayer="$3"
case "$(basename "$d3")" in
  KuvMMX | Kuv)
    ext=pcx
    . "$(dirname "$0")/dosgamerun.sh"
    ;;
  KuvWinGL)
    ext=TGA; game_title="K.U.V. GL"
    . "$(dirname "$0")/gamerun.sh"
    ;;
  *)
    ext=TGA
    . "$(dirname "$0")/gamerun.sh"
    ;;
esac
data="$work/data"
out="$work/out-$game_name.txt"
shot="KUV10000.$ext"

# The limit in KiB: every settings file (at most a few KiB) and the run's trace fit under it; a
# screenshot does not (a DOS program's PCX of a menu over 20 KiB, a Windows program's TGA near 1 MiB).
file_limit_kb=16

# The sample data with one player, and no last player's file: the program starts with the first
# player and makes that file at its end, as it makes the settings files, which are not there either.
"$mkdata" "$data" >/dev/null || fail "mkdata"
place_program "$d3" "$data"
"$newplayer" "$data" Ann || fail "newplayer"
rm -f "$data/lastuser.dat" "$data/kuv.cfg" "$data"/user*.cfg

start
xdotool key F12
wait_trace "^screenshot: taken"
quit_from_menus

grep -qxF "$shot: not saved: File too large" "$out" || fail "no line that the screenshot $shot was not saved"
[ "$(grep -c "not saved" "$out")" = 1 ] || fail "a save besides the screenshot failed"
# no screenshot of any number, no temporary
leftovers="$(cd "$data" && ls -d KUV1[0-9][0-9][0-9][0-9].* ./*.tmp 2>/dev/null)"
[ -z "$leftovers" ] || fail "left in the data folder: $leftovers"
for f in kuv.cfg user1.cfg lastuser.dat; do
  [ -f "$data/$f" ] && [ -s "$data/$f" ] || fail "$f was not saved"
done
grep -q "^net ComPortNum" "$data/kuv.cfg" || fail "kuv.cfg holds no settings"
grep -q "^controls " "$data/user1.cfg" || fail "user1.cfg holds no settings"
[ "$(od -An -tx1 "$data/lastuser.dat" | tr -d ' ')" = 00000000 ] || fail "lastuser.dat does not name the player"
echo "ok: $game_name under a limit of $file_limit_kb KiB: the screenshot failed with its line, the settings saved"
